// The find dialog: one at a time, over the main window.
#include <cstdint>

#include "host/headless/control_model.h"

namespace arbor {
namespace {

std::int32_t Options(bool match_case, bool whole_word) {
  return (match_case ? kFindMatchCase : 0) | (whole_word ? kFindWholeWord : 0);
}

}  // namespace

bool ControlModel::ShowFind(const FindRequest& request, std::int32_t id, std::uint32_t handle) {
  if (find_open_) return false;
  find_ = FindDialog{request, id, handle};
  find_open_ = true;
  return true;
}

void ControlModel::CloseFind() { find_open_ = false; }

// Find next reports the options first when the user changed them; either
// way the dialog goes, as the scripted user leaves it.
std::vector<ControlReport> ControlModel::FindAction(const ControlAction& action) {
  if (!find_open_) return {};
  auto report = [this](ControlSignal signal, std::int32_t value) {
    ControlReport r;
    r.handle = find_.handle;
    r.id = find_.id;
    r.signal = signal;
    r.value = value;
    return r;
  };
  std::vector<ControlReport> reports;
  if (action.kind == ControlAction::Kind::Find) {
    if (action.value != Options(find_.request.match_case, find_.request.whole_word))
      reports.push_back(report(ControlSignal::FindOptions, action.value));
    reports.push_back(report(ControlSignal::FindNext, action.value));
    reports.back().text = action.text;
  }
  reports.push_back(report(ControlSignal::FindClosed, 0));
  find_open_ = false;
  return reports;
}

}  // namespace arbor
