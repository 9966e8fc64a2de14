#pragma once

#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace marvo::test {

// Names as a shop may have typed them into the back office, the barcode registry or another till.
// A label that guesses whether its text is markup draws them as a large green heading, a picture
// read from the disk, a link, bold or struck text, or an entity; each must show as typed.
// `markupName(form, word)` puts `word` into one of the forms, so that every field of a fixture
// gets a name of its own.
inline constexpr int markupForms = 5;
[[nodiscard]] QString markupName(int form, const QString& word);

// What `label` draws: its text as it stands when Qt shows it plain, else the text of its markup.
[[nodiscard]] QString drawnText(const QLabel& label);
// What Qt draws for a tooltip of this text (it takes text that looks like markup for markup).
[[nodiscard]] QString drawnToolTip(const QString& toolTip);

// Everything under `root` that keeps `names` from showing as typed: a name that no visible label
// draws as typed, one line high where it has the room, and any visible label that would take its text for markup without
// having been made by the kit's rich call (`styledRichText`, `setRichText`).
[[nodiscard]] QStringList markupProblems(const QWidget& root, const QStringList& names);

}  // namespace marvo::test
