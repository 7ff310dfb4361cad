// The browser port: the embedded web view that shows the generated pages. src/gui implements it
// with Qt WebEngine; tests/support has a scripted version that "loads" a file at once.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::platform {

class Browser {
 public:
  // Called before the browser follows an address, whether the program or the page started the
  // navigation (a click, a script-made click). Setting `cancel` keeps the page on show. A local
  // file arrives as its path (with "#anchor" when it has one), anything else as the address.
  using BeforeNavigate = std::function<void(const std::string& url, bool& cancel)>;
  // A window method that the loaded page's script may call: string arguments, one string back.
  // Texts are Windows-1252 bytes.
  using WindowMethod = std::function<std::string(const std::vector<std::string>& args)>;

  static constexpr int kReadyComplete = 4;

  virtual ~Browser() = default;

  // Navigates to a file path or an address. Trailing blanks are removed; an "#anchor" after a
  // file path is kept as the place in the page. An empty target does nothing.
  virtual void navigate(const std::string& target) = 0;
  // Goes back in the browser's own history (nothing when there is none).
  virtual void go_back() = 0;
  // 4 when the page on show has finished loading, lower while a load is under way.
  virtual int ready_state() const = 0;
  // The page on show, in the form the before-navigate callback receives.
  virtual std::string location() const = 0;
  // Opens the print preview of the page on show, whole: a page that takes in the rest of itself
  // only as the reader scrolls (it has a script function wholePage(done)) takes it all in first.
  virtual void print_preview() = 0;
  // Calls the loaded page's script function SetRef with the window's script object. False when
  // the page has no SetRef, its script fails, or the page is not one the program generated.
  virtual bool set_ref() = 0;

  void set_before_navigate(BeforeNavigate callback) { before_navigate_ = std::move(callback); }

  // How a window method runs when the page calls it. One that shows a page (or a box that waits
  // for the user) runs after the page's call has returned: the page that called cannot be left
  // while its call is still under way, so a navigation started inside it would wait in vain.
  enum class Call { During, AfterReturn };
  // Window methods the page can reach through the script object handed over by set_ref().
  void register_method(std::string_view name, WindowMethod method, Call call = Call::During);
  bool has_method(std::string_view name) const;
  // Runs a registered method (names compared without regard to case); nothing when the page
  // asks for a name that was never registered. A method that runs after the call returns is
  // queued with post() and answers "" at once.
  std::optional<std::string> call_method(std::string_view name, const std::vector<std::string>& args);
  std::vector<std::string> method_names() const;

 protected:
  // Runs the before-navigate callback; true when it cancelled the navigation.
  bool before_navigate(const std::string& url);
  // Runs `work` once the page's call under way has returned.
  virtual void post(std::function<void()> work) = 0;

 private:
  struct Method {
    WindowMethod run;
    Call call = Call::During;
  };
  BeforeNavigate before_navigate_;
  std::map<std::string, Method> methods_;  // key: name in upper case
};

// The navigation target as the browser takes it: trailing blanks removed.
std::string navigation_target(std::string_view target);

// Splits "path#anchor" into the path and the anchor (empty when there is none). An address
// with a scheme ("https://...#x") is not split: the browser keeps its fragment itself.
struct FileTarget {
  std::string path;
  std::string anchor;
};
FileTarget split_file_target(std::string_view target);
// True for "http://", "https://", "file://", "lnkx://" and other "scheme://" forms.
bool has_scheme(std::string_view target);

}  // namespace tessarine::platform
