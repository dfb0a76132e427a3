#pragma once
// Every stream of data frames the program runs, in one table: where its frames come from, when
// it asks for them, and what each failed read does to it. The interval, the limits and the
// sinks are the run's own (AcquisitionConfig, StopToken, AcquisitionSinks).
//
//   configuration          source     schedule       error reply  damaged  no reply  link lost
//   GO, CALCULATE          requested  as fast        end          end      end       end
//   timed recording        requested  minimum gap    end          end      end       end
//   triggered recording    triggered  (sensor)       end          end      end       end
//   recorded-value teach   requested  as fast        end          end      end       end
//   white measurement      requested  as fast        skip         skip     end       end
//   watcher                requested  fixed grid     retry (10)   retry    end       end
//
// GO and CALCULATE (which measures on with GO once the factors are sent) show the last good
// frame once more after an error reply before they end; that is their pass sink's doing. The
// white measurement asks for a fixed number of requests, lost ones included. The watcher with
// no interval asks as fast as the link allows (a grid of interval 0); its lost measurements are
// counted in its info, and after ten in a row each further one waits out its back-off, the
// link kept. A watcher whose run ended on no reply or a lost link finds the sensor again by
// itself and starts a new run.

#include "Acquisition.h"

namespace acquisition_policies {

inline constexpr FailurePolicy kEndOnAnyFailure{};

inline constexpr FailurePolicy kSkipWhileSensorAnswers{FailureAction::kSkip, FailureAction::kSkip,
                                                       FailureAction::kEnd, FailureAction::kEnd, 0};

// Lost measurements in a row after which the watcher pauses before each further request.
inline constexpr int kWatcherLostBeforePause = 10;

inline constexpr FailurePolicy kRetryWhileSensorAnswers{
    FailureAction::kRetry, FailureAction::kRetry, FailureAction::kEnd, FailureAction::kEnd,
    kWatcherLostBeforePause};

}  // namespace acquisition_policies

inline constexpr AcquisitionPolicy kGoAcquisition{"GO", FrameSource::kRequested,
                                                  SchedulePolicy::kAsFastAsLinkAllows,
                                                  acquisition_policies::kEndOnAnyFailure};

inline constexpr AcquisitionPolicy kCalculateAcquisition{"CALCULATE", FrameSource::kRequested,
                                                         SchedulePolicy::kAsFastAsLinkAllows,
                                                         acquisition_policies::kEndOnAnyFailure};

inline constexpr AcquisitionPolicy kTimedRecordingAcquisition{
    "timed recording", FrameSource::kRequested, SchedulePolicy::kMinimumGap,
    acquisition_policies::kEndOnAnyFailure};

// The schedule is the sensor's (one frame per trigger event); the pump never asks.
inline constexpr AcquisitionPolicy kTriggeredRecordingAcquisition{
    "triggered recording", FrameSource::kTriggered, SchedulePolicy::kAsFastAsLinkAllows,
    acquisition_policies::kEndOnAnyFailure};

inline constexpr AcquisitionPolicy kRecordedValueTeachAcquisition{
    "recorded-value teach", FrameSource::kRequested, SchedulePolicy::kAsFastAsLinkAllows,
    acquisition_policies::kEndOnAnyFailure};

inline constexpr AcquisitionPolicy kWhiteMeasurementAcquisition{
    "white measurement", FrameSource::kRequested, SchedulePolicy::kAsFastAsLinkAllows,
    acquisition_policies::kSkipWhileSensorAnswers};

inline constexpr AcquisitionPolicy kWatcherAcquisition{
    "watcher", FrameSource::kRequested, SchedulePolicy::kFixedGrid,
    acquisition_policies::kRetryWhileSensorAnswers};

// The pause before the next try after a lost connection (a sensor's link, a broker): 1 s, then
// twice the last one, at most 10 s; back to 1 s once the connection works again.
class RetryDelay {
  public:
    // The pause to take now, in seconds.
    int Take() {
        const int now = next_;
        next_ = next_ * 2 > kLast ? kLast : next_ * 2;
        return now;
    }
    void Reset() { next_ = kFirst; }

  private:
    static constexpr int kFirst = 1;
    static constexpr int kLast = 10;
    int next_ = kFirst;
};
