// The one place where library text (Windows-1252 bytes) meets Qt's UTF-16, and file paths meet QString.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessarine::gui {

QString to_qt(std::string_view cp1252);
std::string from_qt(const QString& text);  // characters outside Windows-1252 become "?"
QString path_to_qt(const std::filesystem::path& path);
std::filesystem::path path_from_qt(const QString& path);

}  // namespace tessarine::gui
