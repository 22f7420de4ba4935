// Texts and paths between this system's strings and Qt's: UTF-8 both
// ways, paths shown in this system's form ("/").
#pragma once

#include <QString>

#include "FileSpec.h"
#include "TextString.h"

inline QString Q(const TextString& text) { return QString::fromUtf8(text.c_str(), text.GetLength()); }
inline TextString T(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return TextString(bytes.constData(), static_cast<int>(bytes.size()));
}
inline QString ShownPath(const FileSpec& file) { return Q(file.FormatPath(kPathStyleUnix)); }
