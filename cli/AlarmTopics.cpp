/*
 * Builds a row-alarm tracker from one evaluated parameter set and publishes each row's JSON state
 * to a broker. TakeAlarmTopicOptions strips its options from args before anything else reads them.
 * Start reads the set and builds the object. Publishing does nothing until Attach has given a
 * broker, because Publish skips while broker_ is null. PublishAll sends every row; Frame sends
 * only the rows that RowAlarms::AddFrame returns.
 */
#include "AlarmTopics.h"

#include "Link.h"
#include "MqttPublisher.h"

bool TakeAlarmTopicOptions(std::vector<std::string>& args, AlarmTopicOptions& options) {
    std::vector<std::string> rest;
    // Set by any of the four options that only make sense with --stats, so they can be refused
    // when --stats is absent.
    bool fileOption = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--stats") {
            options.wanted = true;
        } else if (arg == "--params" || arg == "--stats-from") {
            std::string value;
            // When TakeValue fails, the whole take fails and args is left as it was.
            if (!TakeValue(args, i, value)) return false;
            (arg == "--params" ? options.params : options.from) = value;
            fileOption = true;
        } else if (arg == "--force" || arg == "--accept-defaults") {
            (arg == "--force" ? options.fileOptions.force : options.fileOptions.acceptDefaults) =
                true;
            fileOption = true;
        } else {
            rest.push_back(arg);
        }
    }
    // Arguments that are not alarm-topic options are written back in their original order.
    args = rest;
    if (!options.wanted) {
        if (fileOption) {
            CliError("--params, --stats-from, --force and --accept-defaults go with --stats");
            return false;
        }
        return true;
    }
    // Equal emptiness means neither or both were given; exactly one is required.
    if (options.params.empty() == options.from.empty()) {
        CliError(
            "--stats needs the parameter set once: --params FILE or --stats-from ram:N|eeprom:N");
        return false;
    }
    // The value must parse as an operand naming sensor memory.
    if (!options.from.empty() && !ParseBlockOperand(options.from).sensor) {
        CliError("--stats-from takes ram:0, ram:1, eeprom:0 or eeprom:1, not '" + options.from +
                 "'");
        return false;
    }
    return true;
}

std::unique_ptr<AlarmTopics> AlarmTopics::Start(const CliCommandLine& line,
                                                const AlarmTopicOptions& options, int* exitCode) {
    const BlockOperand source = EvaluatedSetOperand(options.params, options.from);
    ParameterBlock block;
    Link link;
    *exitCode = ReadEvaluatedBlock(link, line, source, block, options.fileOptions);
    if (*exitCode != kExitOk) return nullptr;
    // Only a note on standard error: the object is still built and returned.
    if (IsThresholdMode(block.general[kPwEvalMode]))
        CliError("a threshold mode compares RED, GREEN, BLUE with thresholds: no rows to watch");
    return std::unique_ptr<AlarmTopics>(new AlarmTopics(PrepareEvaluation(block)));
}

AlarmTopics::AlarmTopics(const EvaluationTable& table) : alarms_(table, StatsConfig{}) {}

void AlarmTopics::Attach(MqttPublisher& broker, const std::string& prefix) {
    broker_ = &broker;
    // The trailing slash lets Publish append just the row number, as in PREFIX/alarms/3.
    prefix_ = prefix + "/alarms/";
}

void AlarmTopics::PublishAll() {
    for (int r = 0; r < alarms_.Rows(); ++r)
        Publish(r);
}

void AlarmTopics::Frame(const DataFrame& frame) {
    for (int r : alarms_.AddFrame(frame))
        Publish(r);
}

void AlarmTopics::Publish(int row) {
    // A state the broker does not take now is published again, with every row's, when it
    // connects.
    if (broker_) broker_->Publish(prefix_ + std::to_string(row), alarms_.RowJson(row), 1, true);
}
