#pragma once
// The watcher's alarm topics: with statistics asked for, each evaluated teach row's alarm state
// (capability, run rule) as a retained message PREFIX/alarms/ROW, published for every row when
// the broker takes messages (so a restart's old states are replaced) and for a row whenever its
// state changes. The statistics are taken from the frames the watcher reads, classified with one
// parameter set read at the start.

#include <memory>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "StatsAlarms.h"

class MqttPublisher;

struct AlarmTopicOptions {
    bool wanted = false;  // --stats
    std::string params;   // --params FILE
    std::string from;     // --stats-from ram:N|eeprom:N
    FileReadOptions fileOptions;
};

// Takes the alarm topics' options (--stats, --params FILE, --stats-from ram:N|eeprom:N, --force,
// --accept-defaults) out of args; false after telling what is wrong with them.
bool TakeAlarmTopicOptions(std::vector<std::string>& args, AlarmTopicOptions& options);

class AlarmTopics {
  public:
    // Reads the parameter set the options name (the sensor's through line's link); nullptr
    // after telling why not, with the exit status in *exitCode.
    static std::unique_ptr<AlarmTopics> Start(const CliCommandLine& line,
                                              const AlarmTopicOptions& options, int* exitCode);

    // Where the states go: prefix/alarms/ROW on broker, QoS 1, retained.
    void Attach(MqttPublisher& broker, const std::string& prefix);
    // Every row's state (the broker just connected).
    void PublishAll();
    // The next frame; the rows whose state it changed are published.
    void Frame(const DataFrame& frame);

  private:
    explicit AlarmTopics(const EvaluationTable& table);
    void Publish(int row);

    RowAlarms alarms_;
    MqttPublisher* broker_ = nullptr;
    std::string prefix_;
};
