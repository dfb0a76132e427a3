#pragma once
// The request path: every exchange with the sensor goes through Request (or, for frames the
// sensor sends by itself, ReceiveFrame), and each wire command used by more than one part of
// the program has one function here on plain records. Failures are reported through
// ReportLinkError before these return, to the link each is given; callers only stop.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Commands.h"
#include "DataFrame.h"
#include "FrameCodec.h"
#include "Link.h"

struct LinkReply {
    // 1: a checked reply or frame is in; 0: stopped before a frame came (ReceiveFrame only);
    // -1: failed, already reported.
    int status = -1;
    // What the exchange came to: kOk or kErrorReply with status 1, the failure met with -1;
    // kOk with status 0.
    LinkOutcome outcome = LinkOutcome::kOk;
    ReplyFields header;                  // the reply's command, parameter, length and data CRC
    const std::uint8_t* data = nullptr;  // header.length data bytes, valid until the next exchange

    bool Ok() const { return status == 1; }
    // Error replies 1 and 2 complete an exchange (and are reported) but carry no data. A
    // reply with command 0 and any other parameter is a plain reply.
    bool IsErrorReply() const {
        return status == 1 && header.command == 0 &&
               (header.parameter == 1 || header.parameter == 2);
    }
    // Little-endian data word i; 0 past the data part.
    std::uint16_t Word(std::size_t i) const;
};

// Sends one request: the command, its parameter and wordCount words as the data part
// (2 * wordCount bytes), and waits for the checked reply (3 s for the header, 3 s for the data).
LinkReply Request(Link& link, std::uint8_t command, std::uint16_t parameter,
                  const std::uint16_t* words = nullptr, std::size_t wordCount = 0);

// Sends one request with no data part and returns at once, dropping nothing received: for
// ending a stream of frames the sensor sends unasked, whose reply comes behind the frames
// still on their way (each taken with ReceiveFrame). 1 when sent; -1 when the transport is
// gone (reported).
int SendRequest(Link& link, std::uint8_t command, std::uint16_t parameter);

// Waits, with no time limit, for the next frame the sensor sends unasked (triggered output,
// scope traces) over either transport, and checks its header and data (3 s for the data part
// once the header is in). Frames that arrived back to back, in one TCP chunk or together in
// the serial queue, come out one per call; none is dropped or merged. Status 0 when *running
// drops to 0 before a header arrives (nothing reported); -1 on a port error or a lost
// transport while waiting, a bad header, a data time-out or a bad data CRC, each reported
// with its text. After a bad header what was buffered is dropped: it cannot be framed. An
// error reply among the frames comes out with status 1 and outcome kErrorReply, unreported:
// what it means is its caller's to say.
LinkReply ReceiveFrame(Link& link, const std::int16_t* running);

// Command 7: the sensor's firmware text, up to the first zero byte of the data part.
int ReadFirmwareText(Link& link, std::string& text);

// Command 190 with a baud-rate index. 1 only when the sensor accepted it; an error reply
// (reported) means it keeps its rate.
int RequestBaudrateChange(Link& link, int index);

// What one data-frame request brought, in the classes a loop over data frames tells apart.
enum class FrameRead {
    kFrame,       // a measurement: frame holds its words
    kErrorReply,  // an error reply (reported): no measurement
    kFailed,      // a reply came damaged (reported): no measurement
    kNoReply,     // no reply came: a time-out, a lost connection or port (reported)
};

// The class of an exchange's outcome.
FrameRead FrameReadOf(LinkOutcome outcome);

// Command 8: the first 20 data words of the reply into frame. Any reply that is not an error
// reply is a measurement, whatever its command byte says. frame is left as it was unless a
// measurement came. outcome (if given) gets the exchange's own outcome, finer than the class.
FrameRead ReadDataFrame(Link& link, DataFrame& frame, LinkOutcome* outcome = nullptr);

// Command 1: writes count words as parameter part `part` into the sensor's RAM. plausibility
// gets the number of values the sensor reset to defaults (0 after an error reply).
int WriteParameterPart(Link& link, const std::uint16_t* words, std::size_t count,
                       std::uint16_t part, unsigned& plausibility);

// Command 2: reads parameter part `part` into words[0..count). A reply too short for count
// words is reported as a bad data frame; an error reply has been reported already and
// fails with no second report. Nothing is written to words on failure.
int ReadParameterPart(Link& link, std::uint16_t* words, std::size_t count, std::uint16_t part);
