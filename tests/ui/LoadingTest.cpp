#include <QTest>

class LoadingTest : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_MAIN(LoadingTest)
#include "LoadingTest.moc"
