#pragma once
// The one place the windows turn the core's UTF-16 text into Qt's, and a
// shorthand for naming the controls they create.

#include <QObject>
#include <QString>
#include <string_view>

namespace liedtaster::ui {

inline QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename T>
T* Named(T* object, const QString& name) {
    object->setObjectName(name);
    return object;
}

}  // namespace liedtaster::ui
