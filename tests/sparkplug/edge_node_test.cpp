// The edge node's messages for what happens to the node and its sensors, read back by protoc:
// topics, bdSeq across connections, seq across messages and its wrap, births, deaths and the
// rebirth command.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <string>
#include <vector>

#include "EdgeNode.h"
#include "SensorMetrics.h"
#include "sparkplug/ProtocDecode.h"

namespace {

using sparkplug::DataType;
using sparkplug::EdgeNode;
using sparkplug::Message;
using sparkplug::Metric;

// Fixed and one second apart, so each timestamp line in an expected protoc text can be written out
// exactly.
constexpr quint64 kT0 = 1765618200000;  // the moments the tests pass in
constexpr quint64 kT1 = 1765618201000;
constexpr quint64 kT2 = 1765618202000;

// %1 takes the message type; device messages add "/" and the device name, as the Sparkplug topic
// namespace has it.
const QString kNode = QStringLiteral("spBv1.0/Line1/%1/Edge7");

// A frame of the simulator's test scene: raw 1000, 1200, 900 in calculation mode 0 (X 1321,
// Y 1585, INT 1033), no colour (255, group 255, delta C -1), trigger 0, temperature 3100.
DataFrame SceneFrame(std::uint16_t temp = 3100) {
    DataFrame frame;
    // The order is the order of the metrics in SceneValuesText, red first and temp last.
    const std::uint16_t words[11] = {1000, 1200, 900, 1321, 1585, 1033, 0xFFFF, 255, 255, 0, temp};
    for (int i = 0; i < 11; ++i)
        frame.words[i] = words[i];
    return frame;
}

// The values of SceneFrame as protoc shows them, every metric stamped ts.
QString SceneValuesText(quint64 ts, int temp = 3100) {
    // Datatype 6 is Sparkplug's UInt16 and 3 its Int32; deltaC's -1 travels in the unsigned 32-bit
    // int_value field, which protoc prints as 4294967295.
    return MetricText("red", ts, 6, "int_value: 1000") +
           MetricText("green", ts, 6, "int_value: 1200") +
           MetricText("blue", ts, 6, "int_value: 900") + MetricText("x", ts, 6, "int_value: 1321") +
           MetricText("y", ts, 6, "int_value: 1585") + MetricText("int", ts, 6, "int_value: 1033") +
           MetricText("deltaC", ts, 3, "int_value: 4294967295") +
           MetricText("color", ts, 6, "int_value: 255") +
           MetricText("group", ts, 6, "int_value: 255") +
           MetricText("trigger", ts, 6, "int_value: 0") +
           MetricText("temp", ts, 6, QStringLiteral("int_value: %1").arg(temp));
}

sparkplug::SensorFacts Facts() {
    sparkplug::SensorFacts facts;
    facts.firmware = "KOLVEX CS-3 colour sensor FW 2.07 (simulated)";
    facts.calcMode = 2;
    facts.evalMode = 1;
    facts.intlim = 40;
    facts.triggerMode = 0;
    return facts;
}

QString FactsText(quint64 ts) {
    // 12 is Sparkplug's String type; the parameters are UInt16 like the values.
    return MetricText("Properties/Firmware", ts, 12,
                      "string_value: \"KOLVEX CS-3 colour sensor FW 2.07 (simulated)\"") +
           MetricText("Parameters/CalcMode", ts, 6, "int_value: 2") +
           MetricText("Parameters/EvalMode", ts, 6, "int_value: 1") +
           MetricText("Parameters/Intlim", ts, 6, "int_value: 40") +
           MetricText("Parameters/TriggerMode", ts, 6, "int_value: 0");
}

QString NodeBirthText(quint64 ts, int bdSeq) {
    // protoc prints the payload's timestamp before the metrics and seq after them; bdSeq is Int64
    // (4) and the rebirth flag Boolean (11).
    return QStringLiteral("timestamp: %1\n").arg(ts) +
           MetricText("bdSeq", ts, 4, QStringLiteral("long_value: %1").arg(bdSeq)) +
           MetricText("Node Control/Rebirth", ts, 11, "boolean_value: false") +
           MetricText("Properties/Program", ts, 12, "string_value: \"kolvex-cli\"") +
           QStringLiteral("seq: 0\n");
}

QString DeviceBirthText(quint64 ts, int seq) {
    // A DBIRTH carries the sensor's values followed by its facts, all stamped with the birth's own
    // time.
    return QStringLiteral("timestamp: %1\n").arg(ts) + SceneValuesText(ts) + FactsText(ts) +
           QStringLiteral("seq: %1\n").arg(seq);
}

void ExpectMessage(const Message& message, const QString& topic, const QString& text, int qos = 0) {
    EXPECT_EQ(message.topic, topic.toStdString());
    EXPECT_EQ(ProtocDecode(message.payload).toStdString(), text.toStdString()) << message.topic;
    // Deaths are checked at QoS 1 and everything else at the default 0; no message is retained.
    EXPECT_EQ(message.qos, qos) << message.topic;
    EXPECT_FALSE(message.retain) << message.topic;
}

class EdgeNodeTest : public ::testing::Test {
  protected:
    EdgeNode node{"Line1", "Edge7"};

    void SetUp() override {
        // Every NBIRTH below therefore carries Properties/Program after bdSeq and the rebirth
        // flag.
        node.SetNodeMetrics({Metric::String("Properties/Program", "kolvex-cli")});
    }

    // Will, connection, the sensor found and its first values: NBIRTH seq 0, DBIRTH seq 1.
    void BringUp() {
        // The will comes first: it takes the bdSeq that the NBIRTH of Connected then repeats, 0
        // here.
        node.WillForNextConnection();
        ASSERT_EQ(node.Connected(kT0).size(), 1u);
        node.DeviceFound("S1", sparkplug::SensorProperties(Facts()));
        ASSERT_EQ(node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT0).size(), 1u);
    }

    // Values of S1 until the next message has seq `seq`.
    void DataUntilSeq(int seq) {
        const quint64 expected = static_cast<quint64>(seq);
        for (int i = 0; i < 300; ++i) {
            sparkplug::Payload peek;
            const std::vector<Message> next =
                node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT1);
            ASSERT_EQ(next.size(), 1u);
            ASSERT_TRUE(sparkplug::DecodePayload(next[0].payload, peek));
            // (expected + 255) % 256 is the seq just before the wanted one with the wrap, 254 for
            // 255 and 255 for 0; 300 rounds are more than a full cycle of 256, so any seq can be
            // reached.
            if (peek.seq == (expected + 255) % 256) return;
        }
        FAIL() << "seq " << seq - 1 << " never came";
    }
};

TEST_F(EdgeNodeTest, ALifeFromWillToCleanEnd) {
    const Message will = node.WillForNextConnection();
    // The will has no payload timestamp and its metric none either, since MetricText omits a zero
    // timestamp; it goes out at QoS 1.
    ExpectMessage(will, kNode.arg("NDEATH"), MetricText("bdSeq", 0, 4, "long_value: 0"), 1);
    EXPECT_EQ(node.CommandTopic(), "spBv1.0/Line1/NCMD/Edge7");

    // Values before the broker took the connection go nowhere.
    EXPECT_TRUE(node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT0).empty());
    // The result is ignored; the single birth below shows this call left nothing behind.
    node.DeviceLost("S1", kT0);

    std::vector<Message> births = node.Connected(kT0);
    ASSERT_EQ(births.size(), 1u);  // no sensor answers yet
    ExpectMessage(births[0], kNode.arg("NBIRTH"), NodeBirthText(kT0, 0));

    node.DeviceFound("S1", sparkplug::SensorProperties(Facts()));
    std::vector<Message> out = node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT1);
    ASSERT_EQ(out.size(), 1u);
    // The NBIRTH took seq 0, so the first device message after it is 1.
    ExpectMessage(out[0], kNode.arg("DBIRTH") + "/S1", DeviceBirthText(kT1, 1));

    out = node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame(3101)), kT2);
    ASSERT_EQ(out.size(), 1u);
    ExpectMessage(out[0], kNode.arg("DDATA") + "/S1",
                  QStringLiteral("timestamp: %1\n").arg(kT2) + SceneValuesText(kT2, 3101) +
                      QStringLiteral("seq: 2\n"));

    out = node.DeviceLost("S1", kT2);
    ASSERT_EQ(out.size(), 1u);
    // A DDEATH holds a timestamp and seq only, no metrics.
    ExpectMessage(out[0], kNode.arg("DDEATH") + "/S1",
                  QStringLiteral("timestamp: %1\nseq: 3\n").arg(kT2));
    // Lost once is said once.
    EXPECT_TRUE(node.DeviceLost("S1", kT2).empty());

    // Back: born again with its next values.
    node.DeviceFound("S1", sparkplug::SensorProperties(Facts()));
    out = node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT2);
    ASSERT_EQ(out.size(), 1u);
    // Seq keeps counting through the death and rebirth of one sensor: 4 after the DDEATH's 3.
    ExpectMessage(out[0], kNode.arg("DBIRTH") + "/S1", DeviceBirthText(kT2, 4));

    ExpectMessage(
        node.Death(kT2), kNode.arg("NDEATH"),
        QStringLiteral("timestamp: %1\n").arg(kT2) + MetricText("bdSeq", 0, 4, "long_value: 0"), 1);
}

TEST_F(EdgeNodeTest, ANewConnectionHasTheNextBdSeqAndBirthsAgain) {
    BringUp();
    node.ConnectionLost();
    EXPECT_TRUE(node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT1).empty());

    const Message will = node.WillForNextConnection();
    ExpectMessage(will, kNode.arg("NDEATH"), MetricText("bdSeq", 0, 4, "long_value: 1"), 1);
    // An attempt the broker never accepted still used its will: the next one is 2.
    ExpectMessage(node.WillForNextConnection(), kNode.arg("NDEATH"),
                  MetricText("bdSeq", 0, 4, "long_value: 2"), 1);
    // Connected uses the bdSeq of the last will, 2, and restarts seq: NBIRTH 0, then the
    // still-known sensor's DBIRTH 1.
    const std::vector<Message> births = node.Connected(kT2);
    ASSERT_EQ(births.size(), 2u);
    ExpectMessage(births[0], kNode.arg("NBIRTH"), NodeBirthText(kT2, 2));
    // The sensor still answers: born at once with its latest values.
    ExpectMessage(births[1], kNode.arg("DBIRTH") + "/S1", DeviceBirthText(kT2, 1));
    ExpectMessage(
        node.Death(kT2), kNode.arg("NDEATH"),
        QStringLiteral("timestamp: %1\n").arg(kT2) + MetricText("bdSeq", 0, 4, "long_value: 2"), 1);
}

TEST_F(EdgeNodeTest, BdSeqFollows255WithZero) {
    for (int i = 0; i < 256; ++i)
        node.WillForNextConnection();
    // 256 wills have used 0 to 255; BdSeq() reports the last one used, and the 257th will goes
    // back to 0.
    EXPECT_EQ(node.BdSeq(), 255);
    ExpectMessage(node.WillForNextConnection(), kNode.arg("NDEATH"),
                  MetricText("bdSeq", 0, 4, "long_value: 0"), 1);
}

TEST_F(EdgeNodeTest, SeqFollows255WithZeroAcrossMessageKinds) {
    BringUp();  // NBIRTH 0, DBIRTH 1
    // BringUp used 0 and 1; DDATA messages fill up to 253 so that the next message, the DDEATH,
    // gets 254.
    DataUntilSeq(254);
    // 254 is a DDEATH, 255 the DBIRTH of the sensor back, 0 its next DDATA.
    std::vector<Message> out = node.DeviceLost("S1", kT1);
    ASSERT_EQ(out.size(), 1u);
    ExpectMessage(out[0], kNode.arg("DDEATH") + "/S1",
                  QStringLiteral("timestamp: %1\nseq: 254\n").arg(kT1));
    node.DeviceFound("S1", sparkplug::SensorProperties(Facts()));
    out = node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT2);
    ASSERT_EQ(out.size(), 1u);
    ExpectMessage(out[0], kNode.arg("DBIRTH") + "/S1", DeviceBirthText(kT2, 255));
    out = node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT2);
    ASSERT_EQ(out.size(), 1u);
    ExpectMessage(out[0], kNode.arg("DDATA") + "/S1",
                  QStringLiteral("timestamp: %1\n").arg(kT2) + SceneValuesText(kT2) +
                      QStringLiteral("seq: 0\n"));
}

// A command payload from a host: "Node Control/Rebirth" with the given type and value.
std::string RebirthCommand(DataType type, bool value) {
    sparkplug::Payload payload;
    payload.timestamp = kT2;
    Metric metric = Metric::Boolean("Node Control/Rebirth", value);
    metric.type = type;
    metric.integer = value ? 1 : 0;  // what a host sending the wrong type would put there
    // The Int32 metric "Other" comes first, so the rebirth metric must be found by name rather
    // than by position.
    payload.metrics = {Metric::Integer("Other", DataType::kInt32, 1), metric};
    return sparkplug::EncodePayload(payload);
}

// The seq line protoc shows for a message, or -1.
int SeqOf(const Message& message) {
    // Anchored at the text's end, where protoc puts seq after every metric; the newline before it
    // with no indent picks the payload's own top-level seq.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\nseq: (\\d+)\\n$"))
                                          .match(ProtocDecode(message.payload));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(EdgeNodeTest, EverySensorThatAnswersIsBornAfterTheNodeEachUnderItsName) {
    // Everything here happens before Connected, so none of it is sent; it only decides who is
    // born.
    node.WillForNextConnection();
    node.DeviceFound("S1", sparkplug::SensorProperties(Facts()));
    node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT0);
    node.DeviceFound("S2", sparkplug::SensorProperties(Facts()));
    node.DeviceValues("S2", sparkplug::SensorValues(SceneFrame()), kT0);
    // Answered once, lost before the broker took the connection: not born.
    node.DeviceFound("S3", sparkplug::SensorProperties(Facts()));
    node.DeviceValues("S3", sparkplug::SensorValues(SceneFrame()), kT0);
    EXPECT_TRUE(node.DeviceLost("S3", kT0).empty());
    // Answered, no values yet: born with its first ones.
    node.DeviceFound("S4", sparkplug::SensorProperties(Facts()));

    const std::vector<Message> births = node.Connected(kT1);
    // NBIRTH first, then S1 and S2 with seq 1 and 2.
    ASSERT_EQ(births.size(), 3u);
    EXPECT_EQ(births[0].topic, "spBv1.0/Line1/NBIRTH/Edge7");
    ExpectMessage(births[1], kNode.arg("DBIRTH") + "/S1", DeviceBirthText(kT1, 1));
    ExpectMessage(births[2], kNode.arg("DBIRTH") + "/S2", DeviceBirthText(kT1, 2));

    // Each goes on by itself; seq is the node's, shared by all.
    std::vector<Message> out = node.DeviceValues("S2", sparkplug::SensorValues(SceneFrame()), kT2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].topic, "spBv1.0/Line1/DDATA/Edge7/S2");
    // Seq is one counter for the node: S2's DDATA takes 3, S4's late DBIRTH 4 and S1's DDEATH 5.
    EXPECT_EQ(SeqOf(out[0]), 3);
    out = node.DeviceValues("S4", sparkplug::SensorValues(SceneFrame()), kT2);
    ASSERT_EQ(out.size(), 1u);
    ExpectMessage(out[0], kNode.arg("DBIRTH") + "/S4", DeviceBirthText(kT2, 4));
    out = node.DeviceLost("S1", kT2);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].topic, "spBv1.0/Line1/DDEATH/Edge7/S1");
    EXPECT_EQ(SeqOf(out[0]), 5);

    // A rebirth: the node and the sensors that answer now (S2, S4), not the lost one.
    out = node.Command("spBv1.0/Line1/NCMD/Edge7", RebirthCommand(DataType::kBoolean, true), kT2);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].topic, "spBv1.0/Line1/DBIRTH/Edge7/S2");
    EXPECT_EQ(out[2].topic, "spBv1.0/Line1/DBIRTH/Edge7/S4");
    // The rebirth restarts seq: NBIRTH 0, S2 1, S4 2.
    EXPECT_EQ(SeqOf(out[0]), 0);
    EXPECT_EQ(SeqOf(out[2]), 2);
}

TEST_F(EdgeNodeTest, RebirthCommandBirthsTheNodeAndItsSensorsAgain) {
    BringUp();
    DataUntilSeq(9);
    const std::vector<Message> out =
        node.Command("spBv1.0/Line1/NCMD/Edge7", RebirthCommand(DataType::kBoolean, true), kT2);
    ASSERT_EQ(out.size(), 2u);
    // The same connection: the same bdSeq; seq starts again at 0.
    ExpectMessage(out[0], kNode.arg("NBIRTH"), NodeBirthText(kT2, 0));
    ExpectMessage(out[1], kNode.arg("DBIRTH") + "/S1", DeviceBirthText(kT2, 1));
}

// A command the node must ignore: its topic, its encoded payload and whether the connection is
// still up when it arrives.
struct IgnoredCommand {
    const char* name;
    std::string topic;
    std::string payload;
    bool online;
};

void PrintTo(const IgnoredCommand& c, std::ostream* os) {
    *os << c.name;
}

class EdgeNodeIgnored : public EdgeNodeTest,
                        public ::testing::WithParamInterface<IgnoredCommand> {};

TEST_P(EdgeNodeIgnored, CommandsThatAskNoRebirthChangeNothing) {
    BringUp();
    if (!GetParam().online) node.ConnectionLost();
    EXPECT_TRUE(node.Command(GetParam().topic, GetParam().payload, kT2).empty());
    // Offline there is no seq to go on from, so that case ends after the empty answer.
    if (!GetParam().online) return;
    // seq goes on where it was.
    const std::vector<Message> out =
        node.DeviceValues("S1", sparkplug::SensorValues(SceneFrame()), kT2);
    ASSERT_EQ(out.size(), 1u);
    sparkplug::Payload payload;
    ASSERT_TRUE(sparkplug::DecodePayload(out[0].payload, payload));
    // BringUp used 0 and 1, so 2 is the next seq; the empty Command result already showed no
    // births were sent.
    EXPECT_EQ(payload.seq, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeNodeIgnored,
    ::testing::Values(IgnoredCommand{"RebirthFalse", "spBv1.0/Line1/NCMD/Edge7",
                                     RebirthCommand(DataType::kBoolean, false), true},
                      IgnoredCommand{"RebirthAsInteger", "spBv1.0/Line1/NCMD/Edge7",
                                     RebirthCommand(DataType::kInt32, true), true},
                      IgnoredCommand{"AnotherNode", "spBv1.0/Line1/NCMD/Edge8",
                                     RebirthCommand(DataType::kBoolean, true), true},
                      IgnoredCommand{"AnotherGroup", "spBv1.0/Line2/NCMD/Edge7",
                                     RebirthCommand(DataType::kBoolean, true), true},
                      IgnoredCommand{"NoPayload", "spBv1.0/Line1/NCMD/Edge7",
                                     std::string("\x12\x7f", 2), true},
                      IgnoredCommand{"Offline", "spBv1.0/Line1/NCMD/Edge7",
                                     RebirthCommand(DataType::kBoolean, true), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SparkplugIds, SlashPlusAndHashCannotNameAnything) {
    // An empty result means the id is accepted; hyphen, dot and space are allowed, while '/'
    // separates MQTT topic levels and '+' and '#' are its wildcards.
    EXPECT_EQ(sparkplug::IdProblem("Line-1.a b"), "");
    EXPECT_EQ(sparkplug::IdProblem(""), "is empty");
    for (const char* bad : {"a/b", "a+", "#"})
        EXPECT_EQ(sparkplug::IdProblem(bad), "holds '/', '+' or '#'") << bad;
}

}  // namespace
