#pragma once

#include <QChar>
#include <QString>

namespace marvo {

// Whether `c` may stand in a marking code: GS1's set of Latin letters, digits and the signs
// ! " % & ' ( ) * + , - . / _ : ; < = > ? (a serial may hold an apostrophe), and the typographic
// closing quotes ” and ’, which the till has always taken.
[[nodiscard]] bool isMarkingCodeCharacter(QChar c);

// The marking code in what a scanner sends for it. Scanners add what belongs to the symbol rather
// than to the code: a symbology identifier in front ("]d2" for a GS1 DataMatrix, "]Q3" for a
// GS1 QR code, "]C1" for GS1-128…), the leading FNC1 as a group separator (GS, 0x1D), and a GS
// after each field of variable length (the serial, before the verification key and the
// signature). The code keeps its fields without the separators: that is the form the lengths
// of the known codes (31, 35, 37, 83) count, and the form the codes already sold are stored in,
// so a code reads the same whichever way the scanner was set up. Nothing else is changed.
[[nodiscard]] QString markingCodeOfScan(const QString& scanned);

}  // namespace marvo
