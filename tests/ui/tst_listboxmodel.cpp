// The list box's model under Qt's model tester, through what the windows do to a list: fill it,
// choose a row, grow it, shrink it, clear it, and hand it many rows made on demand.
#include "ui/Controls.h"
#include "ui/qt/Colours.h"
#include "ui/qt/ListBoxModel.h"
#include "ui/qt/ListBoxView.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Rows made when asked for, counting how many were made.
class MadeRows final : public ui::ListRows {
public:
    explicit MadeRows(int count) : count_(count) {}
    int Count() const override { return count_; }
    QString Row(int index) const override {
        ++made;
        return QStringLiteral("P-%1\tmade row\t%2").arg(index).arg(index % 7);
    }
    QString Whole(int) const override { return QString(); }
    void Grow(int more) { count_ += more; }

    mutable int made = 0;

private:
    int count_;
};

// Part, description (stretching, its whole text when cut), price (formatted, red when 0).
std::vector<ui::ListColumn> Columns() {
    ui::ListColumn part;
    part.Title = QStringLiteral("Part");
    part.Field = 0;
    ui::ListColumn description;
    description.Title = QStringLiteral("Description");
    description.Field = 1;
    description.Stretch = true;
    description.Whole = true;
    ui::ListColumn price;
    price.Title = QStringLiteral("Price");
    price.Field = 2;
    price.Align = Qt::AlignRight | Qt::AlignVCenter;
    price.Format = [](QStringView field) { return u'$' + field.trimmed().toString(); };
    price.Colour = [](QStringView field) {
        return field.trimmed() == u"0" ? QColor(Qt::red) : QColor();
    };
    return {part, description, price};
}

QStringList Column(const QAbstractItemModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

}  // namespace

class tst_ListBoxModel final : public QObject {
    Q_OBJECT

private slots:
    void typicalChanges() {
        ui::ListBox list;
        ui::ListBoxView view(&list, Columns());
        ui::ListBoxModel& model = *view.Model();
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        int generation = 1;

        // Fill.
        list.AddItem(QStringLiteral("WTT-420   \tTransmitter\t120"));
        list.AddItem(QStringLiteral("WAL-2R\tAlarm, with a ...\t0"),
                     QStringLiteral("Alarm, with a relay for each limit"), true);
        list.AddItem(QStringLiteral("WSP-2\tSplitter"));
        view.Show(generation);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(Column(model, 0), (QStringList{"WTT-420", "WAL-2R", "WSP-2"}));
        QCOMPARE(Column(model, 1),
                 (QStringList{"Transmitter", "Alarm, with a relay for each limit", "Splitter"}));
        QCOMPARE(Column(model, 2), (QStringList{"$120", "$0", "$"}));
        QCOMPARE(model.Widest(0), QStringLiteral("WTT-420"));

        // Select, then select none.
        list.ListIndex = 1;
        view.Show(generation);
        QCOMPARE(view.CurrentRow(), 1);
        list.ListIndex = -1;
        view.Show(generation);
        QVERIFY(!view.selectionModel()->hasSelection());

        // Grow: the new rows are inserted at the end, the chosen row stays chosen.
        list.ListIndex = 2;
        view.Show(generation);
        reset.clear();
        list.AddItem(QStringLiteral("WDP-100\tDisplay\t75"));
        list.AddItem(QStringLiteral("WLD-4\tLoop driver\t33"));
        view.Show(generation);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 3);
        QCOMPARE(inserted.at(0).at(2).toInt(), 4);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(view.CurrentRow(), 2);

        // Fewer rows in the same generation: the model starts again from the list.
        list.Items.removeLast();
        list.Items.removeLast();
        list.ListIndex = 0;
        view.Show(generation);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(view.CurrentRow(), 0);

        // Cleared and filled again with as many rows: a new generation shows the new rows.
        list.Clear();
        view.Show(++generation);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!view.selectionModel()->hasSelection());
        for (const char* part : {"ZI-420-24\tIsolator\t9", "ZA-1R\tRelay\t4", "ZZ-300\tSpare\t1"})
            list.AddItem(QString::fromLatin1(part));
        view.Show(++generation);
        QCOMPARE(Column(model, 0), (QStringList{"ZI-420-24", "ZA-1R", "ZZ-300"}));
        QCOMPARE(model.Widest(0), QStringLiteral("ZI-420-24"));

        // The list without a count of its clearings: its rows are compared with those shown.
        list.Items[1] = QStringLiteral("ZA-2R\tRelay\t4");
        view.Show();
        QCOMPARE(Column(model, 0).at(1), QStringLiteral("ZA-2R"));
    }

    // Many rows made on demand (the finder's lists): only the first are made to measure the
    // columns, and rows added to them are inserted. (The tester walks every row at each change.)
    void rowsMadeOnDemand() {
        ui::ListBox list;
        ui::ListBoxView view(&list, Columns());
        ui::ListBoxModel& model = *view.Model();
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto rows = std::make_shared<MadeRows>(20000);
        list.Rows = rows;
        view.Show(1);
        QCOMPARE(model.rowCount(), 20000);
        QVERIFY2(rows->made < 10000, qPrintable(QString::number(rows->made)));
        QCOMPARE(model.index(19999, 0).data().toString(), QStringLiteral("P-19999"));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        rows->Grow(5);
        list.ListIndex = 20004;
        view.Show(1);
        QCOMPARE(model.rowCount(), 20005);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(view.CurrentRow(), 20004);
    }

    // What a row shows besides its text, and a list that shrank before the model followed it.
    void rolesAndStaleRows() {
        ui::ListBox list;
        ui::ListBoxModel model(&list, Columns());
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.AddItem(QStringLiteral("WAL-2R\tAlarm  \t0"));
        list.AddItem(QStringLiteral("WSP-2\tSplitter\t12"));
        model.Sync(1);

        const QModelIndex price = model.index(0, 2);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Price"));
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("WAL-2R  Alarm  $0"));
        QCOMPARE(price.data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        QVERIFY(!model.index(1, 2).data(Qt::ForegroundRole).isValid());
        // A column's colour keeps its hue and reads against the rows' background, which the
        // view sets from the palette: a new one redraws the rows.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        for (const QColor background : {QColor(Qt::white), QColor(0x20, 0x20, 0x20)}) {
            model.SetBackground(background);
            const QColor red = price.data(Qt::ForegroundRole).value<QColor>();
            QCOMPARE(red.hue(), QColor(Qt::red).hue());
            QVERIFY(ui::ContrastRatio(red, background) >= ui::kReadableContrast);
        }
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{Qt::ForegroundRole});

        // The logic cleared the list; the view has not been told yet.
        list.Clear();
        QVERIFY(!model.index(1, 0).data().isValid());
        QVERIFY(!model.index(1, 0).data(Qt::ToolTipRole).isValid());
        model.Sync(2);
        QCOMPARE(model.rowCount(), 0);
    }

    // The keys move from row to row as in a list and only reach rows; a click chooses.
    void keysMoveByRows() {
        ui::ListBox list;
        for (const char* row :
             {"AA-1\tAlpha\t1", "BB-2\tBravo\t2", "BC-3\tCharlie\t3", "CC-4\tDelta\t4"})
            list.AddItem(QString::fromLatin1(row));
        ui::ListBoxView view(&list, Columns());
        view.resize(400, 200);
        view.Show(1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy reached(&view, &ui::ListBoxView::RowReached);
        QSignalSpy chosen(&view, &ui::ListBoxView::RowChosen);
        // A click on the description chooses its row.
        const QRect cell = view.visualRect(view.Model()->index(1, 1));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 1);
        // Type-ahead finds part numbers (the first column), not the description clicked.
        QTest::keyClicks(&view, "C");
        QCOMPARE(view.CurrentRow(), 3);
        // Left and right stay on the row; Home and End go to the first and the last row.
        QTest::keyClick(&view, Qt::Key_Left);
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(view.CurrentRow(), 3);
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.CurrentRow(), 0);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.CurrentRow(), 1);
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.CurrentRow(), 3);
        QCOMPARE(reached.size(), 4);
        QCOMPARE(chosen.size(), 1);
    }
};

QTEST_MAIN(tst_ListBoxModel)
#include "tst_listboxmodel.moc"
