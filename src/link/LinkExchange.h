#pragma once
// A request whose reply is taken as its bytes arrive, without waiting: the transport tells the
// link of every piece, the reply is framed and checked with the codec as the blocking path does,
// and a timer ends the wait for a reply that does not come. Many links can exchange side by side
// in one event loop this way; a silent sensor costs the others nothing.
//
// The outcomes, their reports and the texts are those of Request (Request.h): the same reply
// gives the same outcome on either path, over a TCP connection or a serial port.

#include <QTimer>
#include <cstdint>
#include <functional>

#include "Request.h"

class LinkExchange {
  public:
    using Done = std::function<void(const LinkReply& reply)>;
    using Connected = std::function<void(bool connected)>;

    explicit LinkExchange(Link& link);
    ~LinkExchange();
    LinkExchange(const LinkExchange&) = delete;
    LinkExchange& operator=(const LinkExchange&) = delete;

    // Sends the request (command and parameter, no data part) and returns at once; done is
    // called once, from the event loop, with the checked reply or the failure (reported). A
    // request still under way is abandoned first, unreported.
    void Start(std::uint8_t command, std::uint16_t parameter, Done done);
    // Opens the link's transport as its settings name it and returns at once; done(true) once
    // open, done(false) when the opening failed (reported with the texts ConnectTcpServer and
    // OpenComPort give), a TCP connect also when it did not come within the settings' connect
    // wait. A serial port opens at once; it is told from the event loop all the same.
    void Connect(Connected connected);
    // Abandons the request or connect under way, if any: its callback is not called.
    void Cancel();
    bool Busy() const { return busy_; }

  private:
    void Arrived();
    void TimedOut();
    void Lost();
    void Finish(LinkOutcome outcome);
    void ConnectEnded(int result);
    void ConnectEndsSoon(int result);
    void Unhook();

    Link& link_;
    QTimer timer_;
    Done done_;
    Connected connected_;
    bool busy_ = false;
    bool headerIn_ = false;
    bool settled_ = false;  // the opening under way ended at once, with settledResult_
    int settledResult_ = 0;
};

// The measurement of a reply to a data-frame request (command 8) into frame, as ReadDataFrame
// takes it: a reply that is not an error reply is a measurement.
void TakeDataFrame(Link& link, DataFrame& frame);
