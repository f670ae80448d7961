#pragma once

#include <QColor>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;
class QWidget;

namespace orvanta {

class KitRowView;
class KitTableView;
class TableView;
class TextField;

// What the pickers with a filter field over a table of names share (the
// group picker, the list picker): the coloured panel's parts, the rows'
// count with the last row that creates one named as typed, and the field's
// keys that belong to the table. Main thread only.
namespace filterpicker {

enum class Command { moveUp, moveDown, insertNewline };

// The field's key that the table takes; none for the field's own.
std::optional<Command> commandOf(int key);

// The white single-line field on the panel, 30 high.
TextField *makeFilterField(const QString &placeholder);
// The field inset as the rows' texts are, then a faint rule, into the layout.
void addFieldRow(QVBoxLayout &layout, TextField *field);
// The frameless table on the panel's colour, one column of width.
TableView *makeTable(const QColor &background, double rowHeight, const QString &column, int width);
KitRowView *rowView(KitTableView *table, int row);

// The rows for count items: while text is typed, a last one that creates;
// with no text, at least one (the create row with nothing to create).
int rowCount(int count, bool filtered);
// The row an arrow moves the highlight to, held within the rows.
int movedRow(Command command, int highlighted, int rows);

// Stably sorted by a key made once an item, not at each comparison.
template<typename T, typename KeyOf> void sortByKey(std::vector<T> &items, KeyOf keyOf)
{
    using Key = decltype(keyOf(items.front()));
    std::vector<std::pair<Key, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(keyOf(items[i]), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

} // namespace filterpicker

} // namespace orvanta
