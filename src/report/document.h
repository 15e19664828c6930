// A laid-out report: pages of positioned texts, lines and boxes in
// millimetres, ready to be painted on a preview, a printer or a PDF file.
#pragma once

#include "report_template.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarvo::report {

struct DrawOp {
    enum class Kind { text, line, box, fill };  // fill: a filled rectangle (a bar of a bar code)
    Kind kind = Kind::text;
    QRectF rect;  // millimetres from the page's top left; a line runs from topLeft to bottomRight
    QString text;
    FontSpec font;
    Align align = Align::left;
    double pen = 0.25;
};

struct Page {
    std::vector<DrawOp> ops;
};

// One entry of the preview's group tree: a group that starts on `page`.
struct TreeEntry {
    QString label;
    int level = 0;
    int page = 0;
};

// An entry without its label: what the tree keeps for each group (a year's
// bills are an entry each, over a million at four times the year), the
// labels of the few shown made apart.
struct TreeMark {
    int level = 0;
    int page = 0;
};

// The pages of a long report, made one at a time as they are shown,
// printed or written, so that a year's register never stands in memory whole.
class PageMaker {
public:
    virtual ~PageMaker() = default;
    virtual int count() const = 0;
    // The page, valid until the next call. A page whose expression fails is
    // empty and the failure is kept (`failure`).
    virtual const Page& page(int index) = 0;
    virtual QString failure() const = 0;
    // The label of entry `index` of the tree (of group level `level`) that
    // the measuring left without one, made once: an empty text for any
    // other entry, and when it was made before.
    virtual QString tree_label(size_t index, int level) = 0;
    // Every label is made: what was kept to make them may go.
    virtual void tree_labelled() = 0;
};

struct Document {
    QString title;
    QString template_path;
    QSizeF page_mm{210, 297};
    std::vector<Page> pages;  // every page, when the report was laid out whole
    std::shared_ptr<PageMaker> maker;  // else the maker of its pages
    int records = 0;

    // The preview's group tree, an entry a group, each labelled by its key.
    // Laid out on demand, the labels are made at the first call: a year's
    // bills are some 330,000 texts, which only a preview with its tree on shows.
    const std::vector<TreeEntry>& group_tree() const;
    // The entries, their levels and pages, without making the labels: a
    // tree that shows a few groups asks each shown one's `group_label`.
    const std::vector<TreeMark>& group_entries() const { return marks_; }
    // Entry `index`'s label, made when first asked, as `group_tree` gives it.
    const QString& group_label(size_t index) const;
    // Whether entry `index`'s label stands made (asked for, or made while measuring).
    bool group_label_made(size_t index) const;
    // The entries as the layout found them, with the labels it made
    // (entry, label; by entry); the maker makes the others when asked.
    void set_group_tree(std::vector<TreeMark> marks, std::vector<std::pair<size_t, QString>> labels);

    int page_count() const { return maker ? maker->count() : int(pages.size()); }
    // Page `index` (0 based), valid until the next call; an empty page out of range.
    const Page& page(int index) const;
    // What failed while a page was made on demand ("LINE 12: ..."); empty when nothing did.
    QString failure() const { return maker ? maker->failure() : QString(); }

    // Every text of the pages, page after page, one op a line (tests, search).
    QString plain_text() const;

private:
    const QString* made_label(size_t index) const;

    std::vector<TreeMark> marks_;
    mutable std::vector<std::pair<size_t, QString>> measured_labels_;  // by entry
    mutable std::unordered_map<size_t, QString> asked_labels_;  // made when asked
    mutable std::vector<TreeEntry> whole_;                      // group_tree's, once asked
};

}  // namespace tarvo::report
