/*
 * Applies the tab rules in memory and runs the modal handler synchronously.
 */
#include "support/scripted_previewer.h"

namespace tessarine::support {

void ScriptedPreviewer::show_document(const platform::ReportDocument& document, const std::string& caption,
                                      bool new_tab) {
  new_tab_flags_.push_back(new_tab);
  // The first document needs a new tab even without the flag, since back() on an empty vector is
  // undefined.
  if (new_tab || tabs_.empty())
    tabs_.push_back({caption, document});
  else
    tabs_.back() = {caption, document};
}

void ScriptedPreviewer::show_modal() {
  ++modal_shows_;
  visible_ = true;
  if (on_modal_) on_modal_(*this);
  visible_ = false;
}

}  // namespace tessarine::support
