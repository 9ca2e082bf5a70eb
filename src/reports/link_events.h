// How the link reports: one call with a report (reports/link_report.h).
// Called on the communication thread; a program that shows reports in
// windows hands them over to its main thread (see MainThreadEvents).
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "reports/link_report.h"

namespace vantrel {

class LinkEvents {
  public:
    virtual ~LinkEvents() = default;

    virtual void Report(const LinkReport& report) = 0;
};

// The handlers of a visit, one call operator each.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out for the compilers that do not yet deduce an aggregate's
// template arguments from its initialisers (clang before 17).
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

template <typename Handler, typename Variant>
struct TakesSomeReport;
template <typename Handler, typename... R>
struct TakesSomeReport<Handler, std::variant<R...>>
    : std::bool_constant<(std::is_invocable_v<Handler&, const R&> || ...)> {};

// Runs the one of `handlers` that takes the kind of `report`; a report that
// none of them takes is ignored, so a receiver names only what it shows:
//
//   TakeReport(report, [&](const report::CaptureReady&) { Plot(); },
//              [&](const report::AdcBlock& r) { Show(r.values); });
//
// A handler that takes no kind of report (a wrong parameter type) would
// never run: it does not compile.
template <typename... Handlers>
void TakeReport(const LinkReport& report, Handlers&&... handlers) {
    static_assert((TakesSomeReport<std::decay_t<Handlers>, LinkReport>::value && ...),
                  "a report handler must take one of the kinds in LinkReport");
    std::visit(Overloaded{std::forward<Handlers>(handlers)..., [](const auto&) {}}, report);
}

}  // namespace vantrel
