/*
 * Holds the rules about messages and addresses that are the same for every Ui, as functions
 * without state. A numeric code is split into a MessageBox, and default_answer then tells what
 * that box yields when nobody chooses. The address check and the refusal text go together: a Ui
 * tests an address with the first and reports a failure with the second.
 */
#include "platform/ui.h"

#include "xbase/text.h"

namespace tessarine::platform {

Answer default_answer(const MessageBox& box) {
  int index = box.default_button == DefaultButton::First ? 0 : box.default_button == DefaultButton::Second ? 1 : 2;
  switch (box.buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return index == 0 ? Answer::Yes : Answer::No;
    case Buttons::YesNoCancel: return index == 0 ? Answer::Yes : index == 1 ? Answer::No : Answer::Cancel;
  }
  return Answer::Ok;
}

MessageBox message_box_from_code(std::string text, int code, std::string title) {
  MessageBox box;
  box.text = std::move(text);
  box.title = std::move(title);
  // Each mask isolates one part of the sum. For 4 + 48 + 256 = 308 (0x134) the masks leave 4, 48
  // and 256: YesNo, Exclamation and the second button. Unlisted values fall back to Ok, no icon
  // and the first button.
  switch (code & 0x0F) {
    case 3: box.buttons = Buttons::YesNoCancel; break;
    case 4: box.buttons = Buttons::YesNo; break;
    default: box.buttons = Buttons::Ok; break;
  }
  switch (code & 0xF0) {
    case 16: box.icon = Icon::Stop; break;
    case 32: box.icon = Icon::Question; break;
    case 48: box.icon = Icon::Exclamation; break;
    case 64: box.icon = Icon::Information; break;
    default: box.icon = Icon::None; break;
  }
  switch (code & 0xF00) {
    case 256: box.default_button = DefaultButton::Second; break;
    case 512: box.default_button = DefaultButton::Third; break;
    default: box.default_button = DefaultButton::First; break;
  }
  return box;
}

bool is_web_address(const std::string& address) {
  std::string_view a = xbase::trim_view(address);
  auto starts = [&](std::string_view prefix) {
    return a.size() > prefix.size() && xbase::iequal(a.substr(0, prefix.size()), prefix);
  };
  return starts("http://") || starts("https://");
}

std::string refused_address_message(const std::string& address) {
  return "Only web addresses (http or https) can be opened in the browser: " + xbase::trim(address);
}

}  // namespace tessarine::platform
