#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace marvo {

// The group separator (GS, 0x1D) that ends a field of variable length inside a marking code.
inline constexpr QChar kMarkingFieldSeparator{u'\x1D'};

// Whether `c` may stand in a marking code's field: GS1's set of Latin letters, digits and the
// signs ! " % & ' ( ) * + , - . / _ : ; < = > ? (a serial may hold an apostrophe), and the
// typographic closing quotes ” and ’, which the till has always taken. The separator between
// fields is no such character.
[[nodiscard]] bool isMarkingCodeCharacter(QChar c);

// The marking code in what a scanner sends for it, in the one form the till stores, compares and
// sends on. Scanners add what belongs to the symbol rather than to the code: a symbology
// identifier in front ("]d2" for a GS1 DataMatrix, "]Q3" for a GS1 QR code, "]C1" for
// GS1-128…) and the leading FNC1 as a group separator; those go, and so does a separator at the
// end, which ends no field. The separator after each field of variable length (a serial, a lot,
// before the verification key and the signature) stays, as GS, also where the scanner typed its
// picture (U+241D): without it "…21ABC123" GS "93Ab1C" and "…21ABC1239" GS "3Ab1C" would be one
// code. Nothing else is changed.
[[nodiscard]] QString markingCodeOfScan(const QString& scanned);

// The code's characters without its field separators: the form whose length the known code
// forms (31, 35, 37, 83) count, and the form the codes sold before the separators were kept are
// stored in.
[[nodiscard]] QString markingCodeWithoutSeparators(const QString& code);

// Whether the code carries its field boundaries: a separator between two fields.
[[nodiscard]] bool markingCodeHasSeparators(const QString& code);

// Whether two codes (each as a scan or as stored) are the same code: equal once read as scans.
// A code without separators (stored before they were kept, or from a scanner that sends none)
// no longer says where its fields end; it is the same code as one whose characters are its own.
// Two codes that both keep their boundaries are the same only when those are the same.
[[nodiscard]] bool sameMarkingCode(const QString& a, const QString& b);

// The entry of `codes` that is the same code as `code` (its very form first), or -1.
[[nodiscard]] qsizetype indexOfMarkingCode(const QStringList& codes, const QString& code);

// Whether the code names its serial number: GS1's identifier "21" right after the product number
// ("01" and 14 characters) or at the start of a field after a separator.
[[nodiscard]] bool markingCodeHasSerialField(const QString& code);

}  // namespace marvo
