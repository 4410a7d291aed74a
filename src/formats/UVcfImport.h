#pragma once
// Reading the dates of a vCard file (2.1, 3.0 and 4.0; RFC 2425, 2426, 6350) as import
// rows, one per date of a contact, titled with the contact's name (FN, else N):
//   BDAY                                   誕生日
//   ANNIVERSARY (and X-ANNIVERSARY forms)  結婚記念日
//   DEATHDATE                              命日
//   itemN.X-ABDATE labelled by itemN.X-ABLabel: _$!<Anniversary>!$_ an anniversary,
//                                           another label その他 with the label as detail
//   X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;DATE;TYPE[;LABEL]
//                                           type 1 an anniversary, 3 a birthday, else その他
// Dates are read as 19900229, 1990-02-29, --0229 or --02-29 (a time after T is ignored);
// a date without a year (also Apple's year 1604 and X-APPLE-OMIT-YEAR) is shown as
// --MM-DD, which the dialog marks as having no year. Lines may be folded; values may be
// QUOTED-PRINTABLE with soft line breaks, in the CHARSET given (SHIFT_JIS or UTF-8);
// without a CHARSET a value must be UTF-8. The phonetic reading (X-PHONETIC-*,
// SORT-STRING) goes into the detail.
#include "formats/UImportReading.h"

#include <QByteArray>

// The file is read as a whole or not at all: a fault of the file raises EImportFileError.
TImportReading ReadImportVcf(const QByteArray& bytes);
