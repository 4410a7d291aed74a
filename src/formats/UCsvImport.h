#pragma once
// Reading an import file: the file's bytes cut into records of three values (date,
// title, detail text). The file has no header line; fields are separated by commas,
// may be enclosed in double quotes, and records end at CR, LF or CR LF.
#include "common/UNoticeText.h"
#include "common/UOccasionKind.h"
#include "storage/MEvent.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

// The texts of the 29 February rule in an import row: スキップ, 2月28日, 3月1日.
QString LeapRuleText(TNonLeapYearProc proc);
// The rule a row's text names (also the event editor's longer texts), or nothing.
std::optional<TNonLeapYearProc> LeapRuleFromText(const QString& text);

// The kind a row's text names (one of the kinds' names), or nothing.
std::optional<TOccasionKind> OccasionKindFromText(const QString& text);

// One record of an import file. An absent value is an empty QString.
struct TImportRecord {
    QString Date, Title, Content;
    // The 29 February rule as the row shows it; a CSV file gives none, so スキップ.
    QString LeapRule = LeapRuleText(TNonLeapYearProc::Skip);
    // The kind's name as the row shows it (誕生日, 命日, ...); その他 when the file names none.
    QString Kind = OccasionKindName(TOccasionKind::Other);
    // The notice days as the row shows them (通知しない, 当日, N日前); 当日 when the file
    // gives none.
    QString Notice = NoticeDaysText(NoticeOnTheDay);
    bool operator==(const TImportRecord&) const = default;
};

// The file holds bytes that are not well-formed UTF-8 (for example a file saved as
// Shift_JIS). The message names the line and says that the file must be UTF-8.
class ECsvEncodingError : public std::runtime_error {
public:
    explicit ECsvEncodingError(int line);
    // The line (from 1) on which the first bad bytes stand.
    int Line() const { return FLine; }

private:
    int FLine;
};

// The file's bytes to records, by the reading rules of the import file:
// - a UTF-8 byte-order mark at the very start is skipped;
// - a field that begins with a double quote may hold commas, line breaks and doubled
//   double quotes; a double quote elsewhere in a field switches the quoting as well;
// - every value loses its enclosing quotes, has each doubled quote made one and is
//   trimmed of U+0000 to U+0020 at both ends; an empty value is absent;
// - fields after the third are dropped; missing fields are absent;
// - empty lines give no record, and there is always at least one record.
// Bytes that are not well-formed UTF-8 raise ECsvEncodingError; nothing is read then.
std::vector<TImportRecord> ReadImportCsv(const QByteArray& bytes);

// The first line (from 1) that holds bytes which are not well-formed UTF-8, or 0 when
// every byte is well-formed. A line ends at LF, CR or CR LF.
int FirstNonUtf8Line(const QByteArray& bytes);

// Reads a whole file and cuts it into records. A file that cannot be opened or read
// raises std::runtime_error with FileErrorMessage: the file's name and the platform's reason.
std::vector<TImportRecord> ReadImportFile(const QString& fileName);
QString FileErrorMessage(const QString& fileName, const QString& reason);
