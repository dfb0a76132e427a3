/*
 * Implements the line in memory. Queue stores chunks with their queueing time; each WaitForBytes
 * moves at most one due chunk into arrived_, and Read hands those bytes out. Delays are counted by
 * DueTime from the later of the queueing and the previous arrival. A hang-up takes effect only
 * once no chunk is left, and a reported one tells the listener of the close once.
 */
#include "MemoryBackend.h"

#include <algorithm>
#include <cstring>

#include "Clock.h"
#include "Wait.h"

void MemoryBackend::Queue(const std::uint8_t* data, std::size_t size, double delaySeconds) {
    // An empty chunk is never queued, so a wait never spends itself delivering nothing.
    if (size == 0) return;
    Chunk chunk;
    chunk.bytes.assign(data, data + size);
    chunk.delay = delaySeconds;
    chunk.queuedAt = Timer();
    chunks_.push_back(std::move(chunk));
}

void MemoryBackend::Reset() {
    chunks_.clear();
    arrived_.clear();
    readFrom_ = 0;
    written_.clear();
    lastArrival_ = 0.0;
    open_ = false;
    hungUp_ = false;
    reportsLoss_ = false;
    lossReported_ = false;
    endsStreamOnBadFrame_ = false;
}

void MemoryBackend::CloseByServer() {
    chunks_.clear();
    hungUp_ = true;
    reportsLoss_ = true;
    // lossReported_ keeps a later wait that meets the hang-up from reporting the close a second
    // time.
    if (lossReported_) return;
    lossReported_ = true;
    TellClosedByPeer();
}

int MemoryBackend::Open(const LinkSettings&) {
    open_ = true;
    arrived_.clear();
    readFrom_ = 0;
    written_.clear();
    return 0;
}

bool MemoryBackend::Write(const std::uint8_t* data, int size) {
    if (!open_) return false;
    written_.insert(written_.end(), data, data + size);
    return true;
}

int MemoryBackend::Read(std::uint8_t* into, int room) {
    const std::size_t left = arrived_.size() - readFrom_;
    const std::size_t n = std::min(left, static_cast<std::size_t>(std::max(room, 0)));
    if (n > 0) std::memcpy(into, arrived_.data() + readFrom_, n);
    readFrom_ += n;
    // Once all arrived bytes have been read, the buffer is emptied, so it does not grow from one
    // exchange to the next.
    if (readFrom_ == arrived_.size()) {
        arrived_.clear();
        readFrom_ = 0;
    }
    return static_cast<int>(n);
}

double MemoryBackend::DueTime() const {
    // Called only when chunks_ is not empty.
    const Chunk& next = chunks_.front();
    if (next.delay <= 0.0) return 0.0;
    // Example: a chunk queued at 10.0 with a 0.5 delay, after a chunk that arrived at 10.2, is due
    // at 10.7.
    return std::max(next.queuedAt, lastArrival_) + next.delay;
}

void MemoryBackend::Arrive() {
    Chunk& next = chunks_.front();
    arrived_.insert(arrived_.end(), next.bytes.begin(), next.bytes.end());
    lastArrival_ = Timer();
    chunks_.pop_front();
}

void MemoryBackend::WaitForBytes(int /*count*/, double deadline) {
    if (!open_) return;
    if (!chunks_.empty()) {
        const double due = DueTime();
        if (due > 0.0 && Timer() < due) {
            // Not due yet: the program's events run meanwhile, as in any wait.
            WaitForEventsUntil(std::min(due, deadline));
            // A wait ended early by an event or by the deadline delivers nothing, and the caller
            // waits again.
            if (Timer() < due) return;
        }
        Arrive();
        return;
    }
    if (hungUp_) {
        if (reportsLoss_ && !lossReported_) {
            lossReported_ = true;
            TellClosedByPeer();
        }
        return;
    }
    WaitForEventsUntil(deadline);
}
