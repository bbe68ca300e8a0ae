#pragma once
// The editor's file tools, each with one size limit named in its message:
// a file attached to netmail (its path is the stored subject), a file
// inserted uuencoded, a text file inserted.
#include <QString>
#include <QStringList>

// Inserted text files are read whole; larger ones are refused.
inline constexpr qint64 InsertTextMaxBytes = 1024 * 1024;

// The subject field of a stored message holds this many bytes; the path of
// an attached file that does not fit would be cut and the file not sent.
inline constexpr int AttachPathMaxBytes = 71;

// Why the file at `path` cannot be attached; empty when it can.
QString AttachRefusal(const QString& path);

// The file at `path` as uuencoded lines under its bare name; empty with
// `error` set when it cannot be read or is larger than the uuencode limit.
QStringList UUEncodedFile(const QString& path, QString& error);
