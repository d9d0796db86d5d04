// The yardstick for the client's start-up: the least a Qt Widgets program does to put a modal
// notice with a title, a text and one button on screen.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QDialog notice;
  notice.setWindowTitle(QString::fromUtf8("提示:"));
  auto* layout = new QVBoxLayout(&notice);
  layout->addWidget(new QLabel(QString::fromUtf8("目前仅支持部分地区电信宽带提速")));
  auto* button = new QPushButton(QString::fromUtf8("朕知道了"));
  QObject::connect(button, &QPushButton::clicked, &notice, &QDialog::accept);
  layout->addWidget(button);
  return notice.exec() == QDialog::Accepted ? 0 : 1;
}
