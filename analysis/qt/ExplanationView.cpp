/*
 * Puts an ExplanationForm on screen as a Qt dialog: a selectable summary label, a read-only table
 * of the form's rows and one Close button. The view holds the form by reference and subscribes to
 * its changes. Each Refresh rebuilds every text and cell from the form's fields, so the form is
 * the only state. Close and Esc both hand the closing back to the form.
 */
#include "analysis/qt/ExplanationView.h"

#include "ui/qt/ControlViews.h"
#include "ui/qt/QtServices.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace analysis {

void RegisterExplanationView() {
    ui::QtServices::RegisterView(QStringLiteral("ExplainCode"), [](ui::Form& form) -> QDialog* {
        // The factory is found by the form's FormName; the cast to a reference throws
        // std::bad_cast if a form of another class came under the same name.
        return new ExplanationView(dynamic_cast<ExplanationForm&>(form),
                                   QApplication::activeWindow());
    });
}

ExplanationView::ExplanationView(ExplanationForm& form, QWidget* parent)
    : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("ExplainCode"));
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);

    const QStringList headers = ExplanationForm::Headers();
    table_ = new QTableWidget(0, static_cast<int>(headers.size()), this);
    table_->setObjectName(QStringLiteral("TblPositions"));
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(true);
    table_->setTextElideMode(Qt::ElideNone);
    // The short columns fit their texts, the meaning takes the rest of the width and wraps
    // within it: each row is as high as its texts need, whatever the window's width, so no
    // text is ever cut.
    QHeaderView* columns = table_->horizontalHeader();
    for (int col = 0; col + 1 < table_->columnCount(); ++col)
        columns->setSectionResizeMode(col, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(table_->columnCount() - 1, QHeaderView::Stretch);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(table_);

    auto* buttons = new QDialogButtonBox(this);
    // The button starts without text; Refresh sets it from the form's caption.
    close_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    close_->setObjectName(QStringLiteral("CmdClose"));
    layout->addWidget(buttons);
    connect(close_, &QPushButton::clicked, this, [this] { form_.CmdClose_Click(); });

    // The destructor resets this subscription, so the form cannot call Refresh on a destroyed
    // view.
    changes_ = form_.OnChange([this] { Refresh(); });
    Refresh();
    resize(900, 420);
}

ExplanationView::~ExplanationView() {
    changes_.Reset();
}

void ExplanationView::Refresh() {
    setWindowTitle(form_.Caption);
    summary_->setText(form_.Summary.Caption);
    close_->setText(form_.CmdClose.Caption);
    // Rows past the new count are dropped; each cell left is replaced below by a fresh item, which
    // the table takes over.
    table_->setRowCount(static_cast<int>(form_.Rows.size()));
    // A warning colour that reads on light and dark palettes alike.
    const QColor marked = QColor(255, 120, 100, 90);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const ExplanationForm::Row& r = form_.Rows[static_cast<size_t>(row)];
        for (int col = 0; col < table_->columnCount(); ++col) {
            auto* item = new QTableWidgetItem(r.cells.value(col));
            if (r.marked) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setBackground(marked);
            }
            // Every item, marked or not, carries the marked flag under UserRole.
            item->setData(Qt::UserRole, r.marked);
            item->setToolTip(ui::PlainTip(r.cells.value(col)));
            table_->setItem(row, col, item);
        }
    }
}

void ExplanationView::reject() {
    // Esc and the title bar's close arrive here; the form decides how to close instead of
    // QDialog's own reject.
    form_.CloseFromTitleBar();
}

}  // namespace analysis
