/*
 * Keeps the taught layouts as one JSON array under a single settings key and picks the one that
 * fits a statement. Saving and forgetting both load the whole list, change it in memory and write
 * all of it back. Choosing a layout touches no settings: it compares the marker words of the given
 * layouts with the words of the given pages.
 */
#include "statements/StatementWords.h"

#include "common/AppSettings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

namespace StatementLayouts {
namespace {

// the program's settings store (the same one AppSettings keeps the UI scale in)
QSettings settingsStore()
{
    return AppSettings::store();
}

const QString kLayoutsKey = QStringLiteral("statements/taughtLayouts");

QJsonObject toJson(const StatementLayout& layout)
{
    QJsonArray fields;
    // Fields are stored as the enum's numbers, so renumbering StatementField would change what
    // saved layouts mean.
    for (const StatementField field : layout.cellFields)
        fields << int(field);
    QJsonObject object;
    object.insert(QStringLiteral("name"), layout.name);
    object.insert(QStringLiteral("marker_words"), QJsonArray::fromStringList(layout.markerWords));
    object.insert(QStringLiteral("header_cells"), QJsonArray::fromStringList(layout.headerCells));
    object.insert(QStringLiteral("cell_fields"), fields);
    object.insert(QStringLiteral("taught_at"), layout.taughtAt);
    return object;
}

QStringList stringsOf(const QJsonValue& value)
{
    // A value that is no array gives an empty list; an item that is no string becomes an empty
    // string, so the others keep their positions.
    QStringList strings;
    for (const QJsonValue& item : value.toArray())
        strings << item.toString();
    return strings;
}

bool store(const QList<StatementLayout>& layouts)
{
    QJsonArray array;
    for (const StatementLayout& layout : layouts)
        array << toJson(layout);
    QSettings settings = settingsStore();
    settings.setValue(kLayoutsKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    // Writes now, so that status() below can report a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

QList<StatementLayout> load()
{
    QSettings settings = settingsStore();
    // A missing or unparsable value gives an empty document, and so an empty list.
    const QJsonDocument document = QJsonDocument::fromJson(settings.value(kLayoutsKey).toString().toUtf8());
    QList<StatementLayout> layouts;
    // a damaged entry is skipped, never a reason to lose the others
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        StatementLayout layout;
        layout.name = object.value(QStringLiteral("name")).toString().trimmed();
        if (layout.name.isEmpty())
            continue;
        layout.markerWords = stringsOf(object.value(QStringLiteral("marker_words")));
        layout.headerCells = stringsOf(object.value(QStringLiteral("header_cells")));
        for (const QJsonValue& field : object.value(QStringLiteral("cell_fields")).toArray()) {
            const int number = field.toInt(0);
            // An unknown number becomes None rather than being dropped, because cellFields pairs
            // with headerCells by index. Truck is the upper bound: an enumerator placed after it
            // would load as None.
            layout.cellFields << (number >= 0 && number <= int(StatementField::Truck) ? StatementField(number)
                                                                                      : StatementField::None);
        }
        layout.taughtAt = object.value(QStringLiteral("taught_at")).toString();
        layouts << layout;
    }
    return layouts;
}

// False when the name is blank or the write fails. A layout of the same name, whatever its case,
// is replaced in place, so it keeps its position, which settles ties in findFor.
bool save(const StatementLayout& layout)
{
    StatementLayout saved = layout;
    saved.name = saved.name.trimmed();
    if (saved.name.isEmpty())
        return false;
    if (saved.taughtAt.isEmpty())
        saved.taughtAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QList<StatementLayout> layouts = load();
    bool replaced = false;
    for (StatementLayout& existing : layouts)
        if (existing.name.compare(saved.name, Qt::CaseInsensitive) == 0) {
            existing = saved;
            replaced = true;
        }
    if (!replaced)
        layouts << saved;
    return store(layouts);
}

bool forget(const QString& name)
{
    QList<StatementLayout> layouts = load();
    const qsizetype before = layouts.size();
    layouts.removeIf([&](const StatementLayout& layout) {
        return layout.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    });
    // No such name: false, and nothing is written.
    if (layouts.size() == before)
        return false;
    return store(layouts);
}

// Returns an index into layouts, or -1 when none fits. All of a layout's markers must occur among
// the pages' words, in any order; the most markers win, and a tie goes to the earlier layout. With
// 2, 3 and 3 markers all found, the result is 1.
int findFor(const QList<StatementLayout>& layouts, const QList<StatementPage>& pages)
{
    // Strips punctuation from both ends but keeps "#": "Invoice:" becomes "invoice", "Unit#"
    // becomes "unit#". Words and markers must go through the same stripping to compare equal.
    static const QRegularExpression edges(QStringLiteral("^[^\\w#]+|[^\\w#]+$"));
    QSet<QString> words;
    for (const StatementPage& page : pages)
        for (const StatementWord& word : page.words) {
            QString lower = word.text.toLower();
            lower.remove(edges);
            if (!lower.isEmpty())
                words.insert(lower);
        }
    int best = -1;
    qsizetype bestMarkers = 0;
    for (int i = 0; i < layouts.size(); ++i) {
        const QStringList& markers = layouts.at(i).markerWords;
        if (markers.isEmpty())
            continue;
        bool all = true;
        for (const QString& marker : markers) {
            QString lower = marker.toLower();
            lower.remove(edges);
            // A marker of punctuation alone strips to nothing and does not block the match.
            all = all && (lower.isEmpty() || words.contains(lower));
        }
        if (all && markers.size() > bestMarkers) {
            best = i;
            bestMarkers = markers.size();
        }
    }
    return best;
}

} // namespace StatementLayouts
