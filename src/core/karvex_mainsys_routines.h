#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
struct InputResult;
}

// Small shared routines of every subsystem.

bool IsValidEmail(const QString& address);
// Byte for byte with case; an empty part never occurs.
bool ContainsText(const QString& text, const QString& part);
QString GetWindowsUserName();
// Local standard time (no daylight saving) of the file's three times; false when the file cannot
// be read, the outputs then unchanged.
bool GetFileTimes(const QString& path, QDateTime& created, QDateTime& accessed, QDateTime& written);
void HidePath(const QString& folder);
// Deletes the files of the folder matching the mask; what cannot be deleted stays, silently.
void DeleteFiles(const QString& folder, const QString& mask);
// Appends the names of the files matching folder + mask (the caller supplies the trailing "/").
void ListFiles(const QString& folder, const QString& mask, QStringList& list);
bool IsNetworkPath(const QString& path);
// "name" of "/folder/name.ext", cut before its first blank.
QString ProgramNameFromFile(const QString& programFile);
// count characters of the system id alphabet, from the system's cryptographic random source.
QString MakeRandomId(int count);

inline constexpr const char* SystemIdAlphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The blob columns a file may be stored into; a fixed set chosen in code, never a free text.
enum class DocumentColumn {
    KontrollenReport,     // kontrollen.fanlage: an inspection's closing report
    SchulungenCertificate // schulungen.fanlage: a training's certificate
};
// Stores the whole file into the column of the row with that id.
void SaveDocumentBlob(DocumentColumn column, const QString& filePath, int recordId);

inline constexpr int SiteNameLimit = 255;  // standorte.standort
inline constexpr int UserNameLimit = 100;  // users.vorname, users.nachname

// The characters of a text as a text column counts them (code points; a surrogate pair is one).
inline int CharacterCount(const QString& text)
{
    return int(text.toUcs4().size());
}

// Why a typed single-line text cannot be stored in a column of `limit` characters: a line break or
// its length, with the field's name; empty when it can.
QString SingleLineProblem(const QString& text, const QString& field, int limit);
// A text input asked again, after the problem was shown, until its text fits; Cancel as it is.
platform::InputResult InputSingleLine(const QString& title, const QString& prompt, const QString& field, int limit);

// The default error handling of a start-up step or a handler: a data-layer error (or any other
// exception) is shown in an error box and the rest of the step is skipped. True when the step ran.
bool RunGuarded(const std::function<void()>& step);
