// Passes every report on to each receiver registered with it, in the order
// they were added. A window registers its pages here; each page takes only
// the reports it shows.
#pragma once

#include <vector>

#include "reports/link_events.h"

namespace vantrel {

class FanOutEvents final : public LinkEvents {
  public:
    // Receivers are not owned and must outlive the reports sent through here;
    // add them before the link starts, as the list is not guarded.
    void Add(LinkEvents& receiver) { receivers_.push_back(&receiver); }

    void Report(const LinkReport& report) override;

  private:
    std::vector<LinkEvents*> receivers_;
};

}  // namespace vantrel
