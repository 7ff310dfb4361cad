/*
 * Converts through UTF-8 strings in both directions: library text is recoded from or to
 * Windows-1252 on the way, while paths skip that step.
 */
#include "gui/qt_text.h"

#include "xbase/text.h"

namespace tessarine::gui {

QString to_qt(std::string_view cp1252) { return QString::fromStdString(xbase::cp1252_to_utf8(cp1252)); }

std::string from_qt(const QString& text) { return xbase::utf8_to_cp1252(text.toStdString()); }

QString path_to_qt(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

std::filesystem::path path_from_qt(const QString& path) { return std::filesystem::path(path.toStdString()); }

}  // namespace tessarine::gui
