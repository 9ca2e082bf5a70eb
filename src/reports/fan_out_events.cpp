/*
 * Calls receivers one after another, on the thread that reports.
 */
#include "reports/fan_out_events.h"

namespace vantrel {

void FanOutEvents::Report(const LinkReport& report) {
    for (LinkEvents* r : receivers_) {
        r->Report(report);
    }
}

}  // namespace vantrel
