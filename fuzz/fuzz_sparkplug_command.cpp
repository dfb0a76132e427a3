// Feeds arbitrary bytes to the edge node as a command a host sends on its NCMD topic, and to the
// payload reader on its own: what the reader keeps, written and read again, must give the same
// bytes a second time (the writer and the reader agree on every field they share).
#include <cstdlib>
#include <string>
#include <string_view>

#include "EdgeNode.h"
#include "SparkplugPayload.h"

namespace {

sparkplug::EdgeNode& Node() {
    static sparkplug::EdgeNode node = [] {
        sparkplug::EdgeNode made("Line1", "Edge7");
        made.WillForNextConnection();
        made.Connected(1);
        made.DeviceFound("S1", {sparkplug::Metric::String("Properties/Firmware", "FW")});
        made.DeviceValues("S1",
                          {sparkplug::Metric::Integer("red", sparkplug::DataType::kUInt16, 1)}, 1);
        return made;
    }();
    return node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Node().Command("spBv1.0/Line1/NCMD/Edge7", bytes, 2);

    sparkplug::Payload first;
    if (!sparkplug::DecodePayload(bytes, first)) return 0;
    const std::string once = sparkplug::EncodePayload(first);
    sparkplug::Payload second;
    if (!sparkplug::DecodePayload(once, second)) std::abort();
    if (sparkplug::EncodePayload(second) != once) std::abort();
    return 0;
}
