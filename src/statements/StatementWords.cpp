/*
 * Turns the placed words of a page into lines, splits lines into cells and tells which field a
 * header cell names. linesOf drops ruling marks and specks, then chains the remaining words of
 * each page from left to right. cellWordsOf cuts such a line wherever the gap is wide for its
 * letters, so it relies on the words standing in that order. fieldOfHeader takes the text of one
 * cell, brings it to a plain form and compares it word by word with a fixed vocabulary, allowing
 * for OCR slips. Distances are judged against letter heights, so large and small print follow the
 * same rules.
 */
#include "statements/StatementWords.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// The difference counts the same in both directions: a stated 100.00 matches a read 100.01 or
// 99.99, but not 100.02. The limit is absolute and does not grow with the sum, and for a sum of
// gallons it means a hundredth of a gallon.
bool StatementSum::matches() const
{
    // within a cent; the small slack keeps 0.01 itself from failing on binary fractions
    return std::fabs(stated - read) <= 0.01 + 1e-7;
}

QString StatementLine::text() const
{
    QStringList parts;
    parts.reserve(words.size());
    for (const StatementWord& word : words)
        parts << word.text;
    return parts.join(QLatin1Char(' '));
}

namespace StatementWords {
namespace {

// The middle of a box is compared rather than its top, because a word without tall letters has a
// lower top than its neighbours on the same line.
double centerY(const QRectF& box)
{
    return box.top() + box.height() / 2.0;
}

// One entry of the vocabulary. The text points to a string literal, so nothing has to free it.
struct Phrase
{
    const char* text;
    StatementField field;
};

// The names carriers give their columns and labels, lower case, words separated by single spaces.
const QList<Phrase>& vocabulary()
{
    // Each text must be in the form normalizedHeader produces, or be the spaced form of a name
    // that can be read as one word. "trip number" is such a case: "Trip Number" becomes "trip no",
    // while "TripNumber" stays one word and is met by this entry with its space removed. The
    // search takes the first entry that fits, so order matters when a new name is close to an
    // existing one of another field.
    static const QList<Phrase> phrases{
        {"date", StatementField::Date},
        {"tran date", StatementField::Date},
        {"trans date", StatementField::Date},
        {"transaction date", StatementField::Date},
        {"txn date", StatementField::Date},
        {"purchase date", StatementField::Date},
        {"fuel date", StatementField::Date},
        {"location", StatementField::Location},
        {"site", StatementField::Location},
        {"city", StatementField::Location},
        {"city state", StatementField::Location},
        {"city st", StatementField::Location},
        {"truck stop", StatementField::Location},
        {"station", StatementField::Location},
        {"merchant", StatementField::Location},
        {"vendor", StatementField::Location},
        {"product", StatementField::Product},
        {"item", StatementField::Product},
        {"description", StatementField::Product},
        {"desc", StatementField::Product},
        {"fuel type", StatementField::Product},
        {"product type", StatementField::Product},
        {"gallons", StatementField::Gallons},
        {"gals", StatementField::Gallons},
        {"gal", StatementField::Gallons},
        {"qty", StatementField::Gallons},
        {"quantity", StatementField::Gallons},
        {"units", StatementField::Gallons},
        {"volume", StatementField::Gallons},
        {"ppg", StatementField::Price},
        {"price", StatementField::Price},
        {"unit price", StatementField::Price},
        {"ppu", StatementField::Price},
        {"price gal", StatementField::Price},
        {"price per gallon", StatementField::Price},
        {"amount", StatementField::Amount},
        {"gross", StatementField::Amount},
        {"gross amount", StatementField::Amount},
        {"cost", StatementField::Amount},
        {"total", StatementField::Amount},
        {"fuel amount", StatementField::Amount},
        {"amt", StatementField::Amount},
        {"discount", StatementField::Discount},
        {"disc", StatementField::Discount},
        {"savings", StatementField::Discount},
        {"rebate", StatementField::Discount},
        {"disc amt", StatementField::Discount},
        {"discount amount", StatementField::Discount},
        {"net", StatementField::Net},
        {"net amount", StatementField::Net},
        {"net amt", StatementField::Net},
        {"net cost", StatementField::Net},
        {"net total", StatementField::Net},
        {"trip", StatementField::Trip},
        {"trip no", StatementField::Trip},
        {"trip number", StatementField::Trip},
        {"load", StatementField::Trip},
        {"load no", StatementField::Trip},
        {"order", StatementField::Trip},
        {"order no", StatementField::Trip},
        {"truck", StatementField::Truck},
        {"truck no", StatementField::Truck},
        {"unit", StatementField::Truck},
        {"unit no", StatementField::Truck},
        {"tractor", StatementField::Truck},
    };
    return phrases;
}

// Counts the fewest single-letter insertions, deletions and replacements that turn one word into
// the other, for example 1 for "galons" and "gallons". Only two rows of the usual table are kept,
// since each row needs just the one before it.
int editDistance(const QString& a, const QString& b)
{
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    // Reaching the first j letters of b from an empty word takes j insertions.
    for (int j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        // The finished row becomes the previous one, which is why the result is read from previous
        // after the loop. With an empty a the loop does not run and the answer is the length of b.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// OCR's small slips: one wrong, lost or extra letter in a word of five letters or more.
// The letters OCR takes for others in a header word: "Gal1ons", "Arnount", "Disc0unt"
QString ocrFolded(QString word)
{
    // The word must already be lower case, since the replacements are case sensitive. A genuine
    // "rn" is folded too, so "return" becomes "retum"; the result is for comparing, not for
    // showing.
    word.replace(QLatin1Char('0'), QLatin1Char('o'));
    word.replace(QLatin1Char('1'), QLatin1Char('l'));
    word.replace(QLatin1Char('5'), QLatin1Char('s'));
    word.replace(QStringLiteral("rn"), QStringLiteral("m"));
    return word;
}

// Tries the cheap tests first: equal as read, then equal after folding the read word, then one
// edit apart. "gal1ons" passes at the second step and "discovnt" at the third, against "discount".
bool sameWord(const QString& readWord, const QString& known)
{
    if (readWord == known)
        return true;
    const QString read = ocrFolded(readWord);
    if (read == known)
        return true;
    // Short words must match exactly or after folding, because one letter can change their
    // meaning: "unit" names the truck and "units" the gallons. Lengths more than one apart cannot
    // be a single edit apart, so the distance is not computed for them.
    if (known.size() < 5 || read.size() < 5 || std::abs(int(read.size()) - int(known.size())) > 1)
        return false;
    return editDistance(read, known) <= 1;
}

} // namespace

// Folding both sides helps when the known word itself holds letters that folding changes. "retum"
// is two edits from "return", yet both fold to "retum" and so count as the same word.
bool sameHeaderWord(const QString& read, const QString& known)
{
    return sameWord(read, known) || ocrFolded(read) == ocrFolded(known);
}

QString normalizedHeader(const QString& text)
{
    // "Trip #", "Trip No.", "City, State", "Price/Gal" -> "trip no", "trip no", "city state", "price gal"
    static const QRegularExpression separators(QStringLiteral("[^a-z0-9#]+"));
    // Lower case comes first because the separator pattern keeps only lower-case letters, digits
    // and "#"; a capital would otherwise be cut out as a separator.
    QString lower = text.toLower();
    lower.replace(QLatin1Char('#'), QStringLiteral(" no "));
    lower.replace(separators, QStringLiteral(" "));
    QStringList words = lower.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words)
        if (word == QLatin1String("number") || word == QLatin1String("num"))
            word = QStringLiteral("no");
    // Runs after "number" and "num" have become "no", so "Trip No. #" gives "trip no no" and then
    // "trip no". The first of each repeated word stays in its place. Text with no letters, digits
    // or "#" ends as an empty string.
    words.removeDuplicates();
    return words.join(QLatin1Char(' '));
}

// A name must have as many words as the cell, in the same order, and the whole vocabulary is tried
// that way first. Only then is a single word compared with the longer names written together. Text
// that fits neither way gives None, so an unknown header is left unread rather than given the
// nearest field.
StatementField fieldOfHeader(const QString& cellText)
{
    const QString normalized = normalizedHeader(cellText);
    if (normalized.isEmpty())
        return StatementField::None;
    const QStringList readWords = normalized.split(QLatin1Char(' '));
    // The phrases are split once, on the first call. Entry p here belongs to entry p of the
    // vocabulary, so the two lists must keep the same order and length.
    static const QList<QStringList> knownWords = [] {
        QList<QStringList> all;
        for (const Phrase& phrase : vocabulary())
            all << QString::fromLatin1(phrase.text).split(QLatin1Char(' '));
        return all;
    }();
    for (int p = 0; p < vocabulary().size(); ++p) {
        const Phrase& phrase = vocabulary().at(p);
        const QStringList& known = knownWords.at(p);
        if (known.size() != readWords.size())
            continue;
        bool same = true;
        for (int i = 0; i < known.size() && same; ++i)
            same = sameWord(readWords.at(i), known.at(i));
        if (same)
            return phrase.field;
    }
    // the words of a name printed or read without their space: "NetAmt", "UnitPrice", "TranDate"
    if (readWords.size() == 1)
        for (int p = 0; p < vocabulary().size(); ++p)
            if (knownWords.at(p).size() > 1 && sameWord(readWords.first(), knownWords.at(p).join(QString())))
                return vocabulary().at(p).field;
    return StatementField::None;
}

QString fieldName(StatementField field)
{
    switch (field) {
    case StatementField::Date:
        return QStringLiteral("Date");
    case StatementField::Location:
        return QStringLiteral("Location");
    case StatementField::Product:
        return QStringLiteral("Product");
    case StatementField::Gallons:
        return QStringLiteral("Gallons");
    case StatementField::Price:
        return QStringLiteral("Price per gallon");
    case StatementField::Amount:
        return QStringLiteral("Amount");
    case StatementField::Discount:
        return QStringLiteral("Discount");
    case StatementField::Net:
        return QStringLiteral("Net");
    case StatementField::Trip:
        return QStringLiteral("Trip");
    case StatementField::Truck:
        return QStringLiteral("Truck");
    // None shares the text after the switch. Having no default label lets a compiler that checks
    // enum switches point out a field added later without a name.
    case StatementField::None:
        break;
    }
    return QStringLiteral("(not read)");
}

// Within a page, each word joins the line whose last words lie closest to its own height, or
// starts a new line when none is near enough. The lines are then put in order from top to bottom
// and added after those of the earlier pages.
QList<StatementLine> linesOf(const QList<StatementPage>& pages)
{
    QList<StatementLine> all;
    for (int pageIndex = 0; pageIndex < pages.size(); ++pageIndex) {
        // a scan reads a table's ruling as "|" (or a square bracket or brace beside a figure) and specks as
        // dots: no part of any cell
        static const QRegularExpression ruling(QStringLiteral(
            "^[|\\x{00A6}\\x{2502}\\x{2503}\\[\\]{}]+|[|\\x{00A6}\\x{2502}\\x{2503}\\[\\]{}]+$"));
        static const QRegularExpression speck(
            QStringLiteral("^[.,'`\"~_:;!*\\x{2018}\\x{2019}\\x{201C}\\x{201D}]+$"));
        QList<StatementWord> words;
        // Each word is copied because the pages are read-only and the ruling marks have to be cut
        // from its text.
        for (const StatementWord& read : pages.at(pageIndex).words) {
            StatementWord word = read;
            word.text = word.text.trimmed();
            word.text.remove(ruling);
            // The ruling is stripped before this test, so a word that was only "|" is empty by now
            // and is dropped. A box without width or height is dropped as well, since the limits
            // below are taken from box sizes.
            if (word.text.isEmpty() || speck.match(word.text).hasMatch() || !word.box.isValid())
                continue;
            // a scan's specks also come out as short letter pairs OCR itself doubts ("oe", "a")
            if (word.confidence < 30 && word.text.size() <= 2 &&
                std::none_of(word.text.cbegin(), word.text.cend(), [](QChar c) { return c.isDigit(); }))
                continue;
            words << word;
        }
        // left to right, so each word is chained to the nearest line on its left: a slightly rotated
        // scan still gives one line per printed line
        std::stable_sort(words.begin(), words.end(), [](const StatementWord& a, const StatementWord& b) {
            return a.box.left() < b.box.left();
        });
        // Lines are collected afresh for each page, so words at the same height on two pages can
        // never be joined.
        QList<StatementLine> lines;
        for (const StatementWord& word : words) {
            const double y = centerY(word.box);
            int best = -1;
            double bestDistance = 0;
            for (int i = 0; i < lines.size(); ++i) {
                // Only the end of a line is compared, which lets the line drift up or down with a
                // tilted scan. A word may overlap that end by up to half its own height, as OCR
                // boxes can touch.
                const StatementWord& last = lines.at(i).words.last();
                if (last.box.right() > word.box.left() + word.box.height() * 0.5)
                    continue; // the line already has a word here
                // the taller of the two sets the limit, so a speck at the end of a line does not end it
                const double limit = std::max(last.box.height(), word.box.height()) * 0.6;
                double distance = std::fabs(centerY(last.box) - y);
                // nor does a speck that stands a little below or above the line
                const QList<StatementWord>& chain = lines.at(i).words;
                if (chain.size() > 1)
                    distance = std::min(distance, std::fabs(centerY(chain.at(chain.size() - 2).box) - y));
                // With words 10 points high the limit is 6 points, so a line printed 14 points
                // further down is out of reach. When two lines are equally near, the one started
                // first keeps the word.
                if (distance <= limit && (best < 0 || distance < bestDistance)) {
                    best = i;
                    bestDistance = distance;
                }
            }
            if (best < 0) {
                StatementLine line;
                line.page = pageIndex;
                line.box = word.box;
                line.words << word;
                lines << line;
            } else {
                // Appending keeps the words ordered by left edge, because they arrive sorted that
                // way.
                lines[best].words << word;
                lines[best].box = lines[best].box.united(word.box);
            }
        }
        // The first word decides the order, not the whole box, since a tilted line has a box
        // stretched by its far end. Lines at equal height keep the order they were started in,
        // leftmost first.
        std::stable_sort(lines.begin(), lines.end(), [](const StatementLine& a, const StatementLine& b) {
            return centerY(a.words.first().box) < centerY(b.words.first().box);
        });
        all << lines;
    }
    return all;
}

double letterHeight(const StatementLine& line)
{
    // the median, since OCR boxes of words without capitals or descenders are shorter
    QList<double> heights;
    for (const StatementWord& word : line.words)
        heights << word.box.height();
    // A line without words still gets a height above zero, as callers multiply it into gaps and
    // distances.
    if (heights.isEmpty())
        return 1.0;
    // Only the middle element has to be in place, so no full sort is needed. For an even count the
    // upper middle is taken: 8, 10, 11 and 12 give 11.
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return std::max(heights.at(heights.size() / 2), 1.0);
}

// Expects the lines in the order linesOf gives them. The median keeps a few wide gaps between
// blocks from raising the result: tops at 100, 114, 128 and 170 give steps of 14, 14 and 42, and
// the answer is 14.
double linePitch(const QList<StatementLine>& lines)
{
    QList<double> steps;
    for (int i = 1; i < lines.size(); ++i) {
        const double step = lines.at(i).box.top() - lines.at(i - 1).box.top();
        // The step from one page to the next is no line distance. A step of at most half a letter
        // height comes from pieces of one printed row that were read as separate lines.
        if (lines.at(i).page == lines.at(i - 1).page && step > letterHeight(lines.at(i - 1)) * 0.5)
            steps << step;
    }
    // With no usable step, the pitch is estimated from the letters of the first line, or set to 14
    // points when there are no lines at all.
    if (steps.isEmpty())
        return lines.isEmpty() ? 14.0 : letterHeight(lines.first()) * 1.4;
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    return steps.at(steps.size() / 2);
}

QList<QList<StatementWord>> cellWordsOf(const StatementLine& line)
{
    QList<QList<StatementWord>> cells;
    // a column gap: wider than the word spacing of the line's letters (about a third of their height)
    const double gap = letterHeight(line) * 0.8;
    for (const StatementWord& word : line.words) {
        // The gap runs from the right edge of the previous word, so overlapping words give a
        // negative gap and stay together. With letters 10 points high the limit is 8: a space of 3
        // continues the cell and one of 20 starts the next.
        if (!cells.isEmpty() && word.box.left() - cells.last().last().box.right() <= gap)
            cells.last() << word;
        else
            cells << QList<StatementWord>{word};
    }
    return cells;
}

// Joins the groups from cellWordsOf without dropping any, so the text at an index here belongs to
// the words at the same index there.
QStringList cellsOf(const StatementLine& line)
{
    QStringList cells;
    for (const QList<StatementWord>& words : cellWordsOf(line)) {
        QStringList parts;
        for (const StatementWord& word : words)
            parts << word.text;
        cells << parts.join(QLatin1Char(' '));
    }
    return cells;
}

} // namespace StatementWords
