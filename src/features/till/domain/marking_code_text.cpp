#include "features/till/domain/marking_code_text.h"

#include <algorithm>

namespace marvo {

namespace {

// The picture of the separator, which some scanners type in its place where a keyboard cannot.
constexpr char16_t groupSeparatorPicture = u'\u241D';

bool isSeparator(QChar c) { return c == kMarkingFieldSeparator || c == QChar(groupSeparatorPicture); }

bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool isAsciiLetterOrDigit(QChar c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9'); }

}  // namespace

bool isMarkingCodeCharacter(QChar c) {
    if (isAsciiLetterOrDigit(c)) return true;
    static const QString signs = QStringLiteral("!\"%&'()*+,-./_:;<=>?\u201D\u2019");
    return signs.contains(c);
}

QString markingCodeOfScan(const QString& scanned) {
    qsizetype start = 0;
    // "]" and a letter name the symbology, the character after them its options; "]" is no
    // character of a code, so nothing of the code itself can be taken for it.
    if (scanned.size() >= 3 && scanned.at(0) == u']' && isAsciiLetter(scanned.at(1)) && isAsciiLetterOrDigit(scanned.at(2)))
        start = 3;
    qsizetype end = scanned.size();
    while (start < end && isSeparator(scanned.at(start))) ++start;  // the leading FNC1
    while (end > start && isSeparator(scanned.at(end - 1))) --end;
    QString code = scanned.mid(start, end - start);
    for (QChar& c : code)
        if (isSeparator(c)) c = kMarkingFieldSeparator;
    return code;
}

QString markingCodeWithoutSeparators(const QString& code) {
    QString kept;
    kept.reserve(code.size());
    for (QChar c : code)
        if (!isSeparator(c)) kept += c;
    return kept;
}

bool markingCodeHasSeparators(const QString& code) {
    return std::any_of(code.begin(), code.end(), isSeparator);
}

bool sameMarkingCode(const QString& a, const QString& b) {
    const QString left = markingCodeOfScan(a);
    const QString right = markingCodeOfScan(b);
    if (left == right) return true;
    if (markingCodeHasSeparators(left) && markingCodeHasSeparators(right)) return false;
    return markingCodeWithoutSeparators(left) == markingCodeWithoutSeparators(right);
}

qsizetype indexOfMarkingCode(const QStringList& codes, const QString& code) {
    const QString read = markingCodeOfScan(code);
    for (qsizetype i = 0; i < codes.size(); ++i)
        if (markingCodeOfScan(codes.at(i)) == read) return i;
    for (qsizetype i = 0; i < codes.size(); ++i)
        if (sameMarkingCode(codes.at(i), read)) return i;
    return -1;
}

bool markingCodeHasSerialField(const QString& code) {
    if (code.mid(16, 2) == QLatin1String("21")) return true;
    return code.contains(QString(kMarkingFieldSeparator) + QLatin1String("21"));
}

}  // namespace marvo
