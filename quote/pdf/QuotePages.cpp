/*
 * Lays a quote out on paged paint devices and writes it as PDF bytes or a PDF file. Layout::Run
 * walks the quote top to bottom (header, column headings, one row per line, the total, catalogue
 * issue and terms, footer), moving a vertical cursor in quarter points and starting new pages when
 * content reaches the bottom margin. PaintQuote runs it twice on the same painter: a measuring
 * pass that paints nothing and counts pages, then a painting pass that knows the count for "Page x
 * of y". PdfBytes drives PaintQuote on an A4 QPdfWriter over an in-memory buffer, and WritePdf
 * hands those bytes to files::WriteAtomically.
 */
#include "quote/pdf/QuotePages.h"

#include "files/SafeFile.h"
#include "quote/QuoteFile.h"

#include <QBuffer>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <vector>

namespace quote {

namespace {

// Lengths are in points (1/72 inch); the painter is scaled to them.
constexpr double kRowGap = 4;
constexpr double kColumnGap = 6;

// One table column. The five widths add up to 1.0, so the columns span the whole paint width.
struct Column {
    QString title;
    double width;  // share of the page width
    Qt::Alignment align;
};

// Order matches the quote's columns; Layout indexes this table as 0 to 4 and takes the total's
// cell from index 4.
const Column kColumns[] = {
    {QStringLiteral("Order code"), 0.22, Qt::AlignLeft},
    {QStringLiteral("Description"), 0.42, Qt::AlignLeft},
    {QStringLiteral("Qty"), 0.08, Qt::AlignRight},
    {QStringLiteral("Unit price"), 0.14, Qt::AlignRight},
    {QStringLiteral("Line total"), 0.14, Qt::AlignRight},
};
constexpr int kColumnCount = 5;

// The pixel size is the point size times four, the painter's quarter-point unit: Font(9) is 36
// units, which the scaled painter draws as 9 pt.
QFont Font(double size, bool bold = false, bool italic = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(qRound(size * 4));
    font.setBold(bold);
    font.setItalic(italic);
    // Letters stay letters: without ligatures ("fi" as one glyph) the PDF's text reads back
    // as it was written.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.02);
    return font;
}

// The painter works in quarter points: whole pixel sizes of fonts then come close to any
// point size wanted.
constexpr double kUnit = 4;

// Positions a quote on pages in quarter points. Run keeps its cursor in y_ and its page number in
// page_; every painting helper does nothing while paint_ is false, but Measure still sets fonts on
// the painter, so both passes wrap text the same way.
class Layout final {
public:
    Layout(QPainter& painter, QPagedPaintDevice& device, const Quote& quote, const Company& company)
        : painter_(painter), device_(device), quote_(quote), company_(company) {
        // Converts the printable area from points to quarter points. For a 500 pt wide area,
        // width_ is 2000, left_ is 0, 440, 1280, 1440, 1720 and widths_ is 440, 840, 160, 280,
        // 280.
        const QRectF page = device.pageLayout().paintRect(QPageLayout::Point);
        width_ = page.width() * kUnit;
        height_ = page.height() * kUnit;
        double x = 0;
        for (int i = 0; i < kColumnCount; ++i) {
            left_[i] = x;
            widths_[i] = kColumns[i].width * width_;
            x += widths_[i];
        }
    }

    // Paints (or only measures, when paint is false) every page; returns the page count.
    int Run(bool paint, int pages) {
        paint_ = paint;
        pages_ = pages;
        page_ = 1;
        y_ = 0;
        Header();
        ColumnHeadings();
        // Total is computed before any row, so a MoneyOverflow is thrown during the measuring
        // pass, before anything is painted.
        const Money total = quote_.Total();
        for (size_t i = 0; i < quote_.lines.size(); ++i)
            Row(quote_.lines[i]);
        // Space for the rule, the 4 pt gap and the 14 pt total line. When it does not fit, the
        // total moves to a new page rather than being split from its rule.
        if (y_ + 24 * kUnit > Bottom())
            NewPage();
        Rule(y_, 1.0);
        y_ += 4 * kUnit;
        Text(QRectF(left_[0], y_, left_[4] - left_[0] - kColumnGap * kUnit, 14 * kUnit),
             Font(10, true), Qt::AlignRight, QStringLiteral("Total"));
        Text(QRectF(left_[4], y_, widths_[4], 14 * kUnit), Font(10, true), Qt::AlignRight,
             total.Text());
        y_ += 14 * kUnit;
        AfterTotal();
        Footer();
        return page_;
    }

private:
    // Content stops 20 pt above the bottom of the page; Footer uses the last 12 pt of that space.
    double Bottom() const { return height_ - 20 * kUnit; }

    // Returns the height the text takes when wrapped to the box's width. The box's own height only
    // bounds the measurement, which is why callers pass the full page height.
    double Measure(const QRectF& box, const QFont& font, int flags, const QString& text) {
        painter_.setFont(font);
        return painter_.boundingRect(box, flags, text).height();
    }

    void Text(const QRectF& box, const QFont& font, Qt::Alignment align, const QString& text,
              const QColor& colour = Qt::black) {
        if (!paint_)
            return;
        painter_.setFont(font);
        painter_.setPen(colour);
        painter_.drawText(box, int(align) | Qt::TextWordWrap, text);
    }

    void Rule(double y, double weight) {
        if (!paint_)
            return;
        painter_.setPen(QPen(QColor(0x55, 0x55, 0x55), weight * kUnit / 2));
        painter_.drawLine(QPointF(0, y), QPointF(width_, y));
    }

    // Two columns grow independently: left tracks the cursor under the company and customer (55%
    // of the width), right tracks it under the title and particulars (45%). The cursor then
    // continues 14 pt below the taller of the two.
    void Header() {
        // Company at the left, the quote's particulars at the right.
        double left = 0;
        const QRectF companyBox(0, 0, width_ * 0.55, height_);
        if (!company_.name.isEmpty()) {
            const QFont font = Font(16, true);
            const double h = Measure(companyBox, font, Qt::TextWordWrap, company_.name);
            Text(QRectF(0, left, companyBox.width(), h), font, Qt::AlignLeft, company_.name,
                 QColor(0x1F, 0x4E, 0x8C));
            left += h;
        }
        for (const QString& line : company_.address) {
            const QFont font = Font(9);
            const double h = Measure(companyBox, font, Qt::TextWordWrap, line);
            Text(QRectF(0, left, companyBox.width(), h), font, Qt::AlignLeft, line);
            left += h;
        }

        double right = 0;
        const QRectF rightBox(width_ * 0.55, 0, width_ * 0.45, height_);
        {
            const QFont font = Font(20, true);
            const QString title = QStringLiteral("Quotation");
            const double h = Measure(rightBox, font, Qt::TextWordWrap, title);
            Text(QRectF(rightBox.left(), 0, rightBox.width(), h), font, Qt::AlignRight, title);
            right += h + 4 * kUnit;
        }
        QStringList particulars;
        // Labels with an empty value are left out, so an undated quote has no "Date:" line.
        auto add = [&particulars](const QString& label, const QString& value) {
            if (!value.isEmpty())
                particulars << label + QStringLiteral(": ") + value;
        };
        add(QStringLiteral("Reference"), quote_.reference);
        add(QStringLiteral("Date"),
            quote_.date.isValid() ? quote_.date.toString(Qt::ISODate) : QString());
        add(QStringLiteral("Valid until"),
            quote_.validUntil.isValid() ? quote_.validUntil.toString(Qt::ISODate) : QString());
        for (const QString& line : particulars) {
            const QFont font = Font(9);
            const double h = Measure(rightBox, font, Qt::TextWordWrap, line);
            Text(QRectF(rightBox.left(), right, rightBox.width(), h), font, Qt::AlignRight, line);
            right += h;
        }
        // Who the quote is for, under the company: the name, then the address.
        const QStringList address = AddressLines(quote_.customerAddress);
        if (!quote_.customer.isEmpty() || !address.isEmpty()) {
            left += 10 * kUnit;
            const QString title = quote_.customer.isEmpty()
                                      ? QStringLiteral("Customer:")
                                      : QStringLiteral("Customer: ") + quote_.customer;
            const QFont titleFont = Font(10, true);
            const double h = Measure(companyBox, titleFont, Qt::TextWordWrap, title);
            Text(QRectF(0, left, companyBox.width(), h), titleFont, Qt::AlignLeft, title);
            left += h;
            for (const QString& line : address) {
                const QFont font = Font(9);
                const double lineHeight = Measure(companyBox, font, Qt::TextWordWrap, line);
                Text(QRectF(0, left, companyBox.width(), lineHeight), font, Qt::AlignLeft, line);
                left += lineHeight;
            }
        }
        // Takes the taller column, so the table never overlaps either side of the header.
        y_ = std::max(left, right) + 14 * kUnit;
    }

    // Under the total, across the page: the catalogue issue the prices come from, then the
    // company's terms (none when the settings have none).
    void AfterTotal() {
        QStringList paragraphs;
        if (const QString issue = CatalogueName(quote_); !issue.isEmpty()) {
            paragraphs << QStringLiteral("Priced on the catalogue %1.").arg(issue);
        }
        if (!company_.terms.isEmpty()) {
            paragraphs << QStringLiteral("Terms: %1").arg(company_.terms);
        }
        // Each paragraph spans the full width. The first sits 10 pt under the total and later ones
        // 4 pt apart; a paragraph that does not fit starts on a new page at its top, with no gap.
        const QFont font = Font(8);
        const QRectF box(0, 0, width_, height_);
        double gap = 10 * kUnit;
        for (const QString& text : paragraphs) {
            const double h = Measure(box, font, Qt::TextWordWrap, text);
            if (y_ + gap + h > Bottom())
                NewPage();
            else
                y_ += gap;
            Text(QRectF(0, y_, width_, h), font, Qt::AlignLeft, text);
            y_ += h;
            gap = 4 * kUnit;
        }
    }

    // All headings share the height of the tallest wrapped title, so the rule under them is
    // straight. A heading that wraps to two lines pushes the rule down for every column.
    void ColumnHeadings() {
        const QFont font = Font(9, true);
        double h = 0;
        for (int i = 0; i < kColumnCount; ++i) {
            const QRectF box = Cell(i, y_, height_);
            h = std::max(h, Measure(box, font, Qt::TextWordWrap, kColumns[i].title));
        }
        for (int i = 0; i < kColumnCount; ++i) {
            Text(Cell(i, y_, h), font, kColumns[i].align, kColumns[i].title);
        }
        y_ += h + 2 * kUnit;
        Rule(y_, 1.0);
        y_ += kRowGap * kUnit;
    }

    // Every column but the last gives up its right-hand 6 pt as a gap, so right-aligned figures
    // never touch the next column.
    QRectF Cell(int column, double y, double h) const {
        const double gap = column + 1 < kColumnCount ? kColumnGap * kUnit : 0;
        return QRectF(left_[column], y, widths_[column] - gap, h);
    }

    // The description column's blocks: the description, the option lines, the notes and the
    // user's note, each with its font.
    struct Block {
        QFont font;
        QString text;
        QColor colour;
        double indent;
    };
    // Option and note blocks are indented 6 pt and set smaller. Notes are italic in brown and the
    // user's note is italic in black, which tells them apart in print.
    std::vector<Block> DescriptionBlocks(const QuoteLine& line) const {
        std::vector<Block> blocks;
        blocks.push_back({Font(9), line.description, Qt::black, 0});
        for (const QString& option : line.options)
            blocks.push_back({Font(7.5), ShownOption(option), QColor(0x44, 0x44, 0x44), 6 * kUnit});
        for (const QString& note : line.notes)
            blocks.push_back({Font(7.5, false, true), note, QColor(0x7A, 0x4A, 0x00), 6 * kUnit});
        if (!line.note.isEmpty())
            blocks.push_back({Font(8, false, true), line.note, Qt::black, 0});
        return blocks;
    }

    // The row is as tall as the longer of the order code and the stacked description blocks. Each
    // block is measured with its indent taken off the width, so the height measured here matches
    // the box drawn below.
    void Row(const QuoteLine& line) {
        const auto blocks = DescriptionBlocks(line);
        const int flags = Qt::TextWordWrap;
        const QRectF codeBox = Cell(0, y_, height_);
        const double codeHeight = Measure(codeBox, Font(9), flags, line.orderCode);
        std::vector<double> heights;
        double descHeight = 0;
        for (const Block& block : blocks) {
            const QRectF box = Cell(1, 0, height_).adjusted(block.indent, 0, 0, 0);
            heights.push_back(Measure(box, block.font, flags, block.text));
            descHeight += heights.back();
        }
        const double rowHeight = std::max(codeHeight, descHeight);
        // A row that does not fit starts a new page with the headings repeated. Row breaks at most
        // once, so a row taller than the free space is still painted from the top of the new page.
        if (y_ + rowHeight > Bottom() && y_ > firstRowTop_) {
            NewPage();
            ColumnHeadings();
        }
        if (firstRowTop_ < 0)
            firstRowTop_ = y_;
        Text(Cell(0, y_, codeHeight), Font(9), Qt::AlignLeft, line.orderCode);
        double y = y_;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const Block& block = blocks[i];
            Text(Cell(1, y, heights[i]).adjusted(block.indent, 0, 0, 0), block.font, Qt::AlignLeft,
                 block.text, block.colour);
            y += heights[i];
        }
        // Quantity and prices share the height of the description's first block, so they line up
        // with its first lines rather than with the options.
        const double lineHeight = heights.front();
        Text(Cell(2, y_, lineHeight), Font(9), Qt::AlignRight, QString::number(line.quantity));
        Text(Cell(3, y_, lineHeight), Font(9), Qt::AlignRight, line.unitPrice.Text());
        Text(Cell(4, y_, lineHeight), Font(9), Qt::AlignRight, line.LineTotal().Text());
        y_ += rowHeight + kRowGap * kUnit;
        // A light rule sits halfway into the gap that follows the row.
        if (paint_) {
            painter_.setPen(QPen(QColor(0xCC, 0xCC, 0xCC), kUnit / 4));
            painter_.drawLine(QPointF(0, y_ - kRowGap * kUnit / 2),
                              QPointF(width_, y_ - kRowGap * kUnit / 2));
        }
    }

    // Uses pages_ from the measuring pass: when the first pass returns 3, the second pass prints
    // "Page 1 of 3" through "Page 3 of 3".
    void Footer() {
        const QString text = QStringLiteral("Page %1 of %2").arg(page_).arg(pages_);
        Text(QRectF(0, height_ - 12 * kUnit, width_, 12 * kUnit), Font(8), Qt::AlignHCenter, text,
             QColor(0x55, 0x55, 0x55));
    }

    // Closes the current page with its footer before the page count goes up, so each page carries
    // its own number.
    void NewPage() {
        Footer();
        if (paint_)
            device_.newPage();
        ++page_;
        y_ = 0;
        firstRowTop_ = -1;
    }

    QPainter& painter_;
    QPagedPaintDevice& device_;
    const Quote& quote_;
    const Company& company_;
    double width_ = 0;
    double height_ = 0;
    double left_[kColumnCount] = {};
    double widths_[kColumnCount] = {};
    bool paint_ = false;
    int page_ = 1;
    int pages_ = 1;
    double y_ = 0;
    double firstRowTop_ = -1;
};

}  // namespace

// An inactive painter is reported as a Write error (exit 5, HTTP 500).
int PaintQuote(QPagedPaintDevice& device, const Quote& quote, const Company& company) {
    QPainter painter(&device);
    if (!painter.isActive())
        throw QuoteFileError(QStringLiteral("The quote cannot be drawn on this device."),
                             QuoteFileError::Kind::Write);
    // Quarter points from the paint rectangle's corner.
    const double scale = device.logicalDpiX() / 72.0 / kUnit;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    Layout layout(painter, device, quote, company);
    // First pass paints nothing and only counts pages; the second paints them with that count.
    const int pages = layout.Run(false, 1);
    layout.Run(true, pages);
    painter.end();
    return pages;
}

// The buffer grows in memory, so no file is touched while painting. The writer lives only inside
// the inner block, and bytes is returned after it has gone.
QByteArray PdfBytes(const Quote& quote, const Company& company) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // 300 dpi gives the scale in PaintQuote its 1.04 pixels per quarter point.
        writer.setResolution(300);
        writer.setTitle(QStringLiteral("Quotation ") + quote.reference);
        writer.setCreator(QStringLiteral("ZELT Price List"));
        try {
            PaintQuote(writer, quote, company);
        } catch (const MoneyOverflow& e) {
            throw QuoteFileError(e.Message(), QuoteFileError::Kind::Write);
        }
    }
    return bytes;
}

void WritePdf(const QString& path, const Quote& quote, const Company& company) {
    // Painted in memory first: the file is written in one go, so that a failure leaves the file
    // there as it was.
    const QByteArray bytes = PdfBytes(quote, company);
    // WriteAtomically returns an empty string on success and the reason otherwise; the reason goes
    // into the message after the path.
    if (const QString error = files::WriteAtomically(path, bytes); !error.isEmpty()) {
        throw QuoteFileError(QStringLiteral("The PDF cannot be written to %1: %2").arg(path, error),
                             QuoteFileError::Kind::Write);
    }
}

}  // namespace quote
