// A laid-out report: pages of positioned texts, lines and boxes in
// millimetres, ready to be painted on a preview, a printer or a PDF file.
#pragma once

#include "report_template.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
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
    QString label;  // first, so that the two numbers share a word: a year's bills are an entry each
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
    // Labels the group tree's entries the measuring left without one.
    virtual void label_tree(std::vector<TreeEntry>& tree) = 0;
    // Labels entry `index` of the tree, if the measuring left it without one
    // and it was not labelled since.
    virtual void label_tree_entry(std::vector<TreeEntry>& tree, size_t index) = 0;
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
    const std::vector<TreeEntry>& group_entries() const { return tree_; }
    // Entry `index`'s label, made when first asked, as `group_tree` gives it.
    const QString& group_label(size_t index) const;
    // The entries as the layout found them; unless `labelled`, the maker labels them.
    void set_group_tree(std::vector<TreeEntry> entries, bool labelled);

    int page_count() const { return maker ? maker->count() : int(pages.size()); }
    // Page `index` (0 based), valid until the next call; an empty page out of range.
    const Page& page(int index) const;
    // What failed while a page was made on demand ("LINE 12: ..."); empty when nothing did.
    QString failure() const { return maker ? maker->failure() : QString(); }

    // Every text of the pages, page after page, one op a line (tests, search).
    QString plain_text() const;

private:
    mutable std::vector<TreeEntry> tree_;
    mutable bool tree_labelled_ = true;
};

}  // namespace tarvo::report
