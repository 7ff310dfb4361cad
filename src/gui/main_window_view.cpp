#include "gui/main_window_view.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "gui/apologetics_tab_view.h"
#include "gui/bible_tab_view.h"
#include "gui/bookmarks_tab_view.h"
#include "gui/encyclopedia_tab_view.h"
#include "gui/history_tab_view.h"
#include "gui/images_tab_view.h"
#include "gui/mass_tab_view.h"
#include "gui/qt_text.h"
#include "gui/saints_tab_view.h"
#include "gui/tab_widgets.h"
#include "gui/test_tab_view.h"
#include "gui/tutorials_tab_view.h"
#include "gui/writings_tab_view.h"
#include "reader/link_dispatch.h"
#include "reader/print_export.h"
#include "xbase/text.h"

namespace tessarine::gui {

namespace {

constexpr int kTabsWidth = 400;  // the tab pages' own width, beside the column of tab labels

// The tab labels stand in a column at the left of the pages, each written across as usual: all
// eleven stay whole at any window height the program is used at, with no scroll arrows.
class ColumnTabStyle : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_TabBarTab) s.transpose();
    return s;
  }
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_TabBarTabLabel)
      if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
        QStyleOptionTab across(*tab);
        across.shape = QTabBar::RoundedNorth;
        QProxyStyle::drawControl(element, &across, painter, widget);
        return;
      }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

QString caption_with_key(const std::string& caption, char key) {
  QString c = to_qt(caption);
  int at = c.indexOf(QChar(key), 0, Qt::CaseInsensitive);
  if (at >= 0) c.insert(at, '&');
  return c;
}

}  // namespace

MainWindowView::MainWindowView(reader::MainWindow& model, QtBrowser& browser, QWidget* parent)
    : QWidget(parent), model_(model), browser_(browser) {
  setWindowTitle(reader::MainWindow::kCaption);
  std::string home = model_.current_folder();
  setWindowIcon(QIcon(to_qt(home + reader::MainWindow::kIcon)));

  // --- the frame's controls
  top_ = new QWidget(this);
  auto* top = new QHBoxLayout(top_);
  top->setContentsMargins(6, 4, 6, 4);
  logo_ = new QLabel(top_);
  logo_->setFixedSize(150, 44);
  QPixmap logo(to_qt(home + reader::MainWindow::kLogo));
  if (!logo.isNull()) logo_->setPixmap(logo.scaled(logo_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  logo_->setCursor(Qt::PointingHandCursor);
  logo_->installEventFilter(this);
  top->addWidget(logo_);
  url_ = new QComboBox(top_);
  url_->setEditable(true);
  url_->setObjectName("txtUrl");
  url_->setMinimumWidth(280);
  url_->setInsertPolicy(QComboBox::NoInsert);
  url_->setEditText(to_qt(model_.txtUrl.text));
  connect(url_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { model_.txtUrl.text = from_qt(t); });
  connect(url_->lineEdit(), &QLineEdit::editingFinished, this, [this] { run([this] { model_.address_box_left(); }); });
  named_.push_back({"txtUrl", url_});
  top->addWidget(url_, 1);
  QPushButton* go = button(model_.btnGo, top_, "btnGo", [this] { model_.go(); });
  go->setText(caption_with_key(model_.btnGo.caption, 'G'));
  go->setAutoDefault(false);
  top->addWidget(go);
  QPushButton* back = button(model_.Command1, top_, "Command1", [this] { model_.back(); });
  back->setText(caption_with_key(model_.Command1.caption, 'B'));
  top->addWidget(back);
  QPushButton* forward = button(model_.Command2, top_, "Command2", [this] { model_.forward(); });
  forward->setText(caption_with_key(model_.Command2.caption, 'F'));
  top->addWidget(forward);
  top->addWidget(button(model_.Command5, top_, "Command5", [this] { reader::print_export_click(model_); }));
  top->addWidget(button(model_.Command4, top_, "Command4", [this] { model_.close(); }));
  top->addWidget(label(model_.Label1, top_, "Label1"));
  this_url_ = text(model_.txtThisURL, this, "txtThisURL");
  this_url_->setReadOnly(true);

  // --- the page frame and the browser
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("Pageframe1");
  tabs_->setTabPosition(QTabWidget::West);
  tabs_->tabBar()->setStyle(new ColumnTabStyle);
  tabs_->tabBar()->style()->setParent(this);  // goes after the tab bar that draws with it
  tabs_->setUsesScrollButtons(false);
  tabs_->setElideMode(Qt::ElideNone);
  for (int page = 1; page <= reader::PageFrame::kPages; ++page) {
    QWidget* w = page == 1 ? (writings_view_ = new WritingsTabView(model_)) : page == 2 ? (bible_view_ = new BibleTabView(model_))
                 : page == 3 ? (encyclopedia_view_ = new EncyclopediaTabView(model_))
                 : page == 4 ? static_cast<QWidget*>(new HistoryTabView(model_))
                 : page == 5 ? static_cast<QWidget*>(new ApologeticsTabView(model_))
                 : page == 9 ? static_cast<QWidget*>(new BookmarksTabView(model_))
                 : page == 10 ? static_cast<QWidget*>(new TestTabView(model_))
                 : page == 6 ? static_cast<QWidget*>(new MassTabView(model_))
                 : page == 8 ? static_cast<QWidget*>(new ImagesTabView(model_))
                 : page == 11 ? static_cast<QWidget*>(new TutorialsTabView(model_))
                 : page == 7 ? static_cast<QWidget*>(new SaintsTabView(model_)) : new QWidget;
    w->setObjectName(QString("Page%1").arg(page));
    tabs_->addTab(w, to_qt(model_.Pageframe1.captions[static_cast<std::size_t>(page - 1)]));
  }
  tabs_->setFixedWidth(kTabsWidth + tabs_->tabBar()->sizeHint().width());
  for (auto* v : findChildren<TabView*>()) v->after_event = [this] { sync(); };
  // A click on a tab fills it, also when the tab is already on show.
  connect(tabs_->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
    if (index >= 0) run([this, index] { model_.tab_click(index + 1); });
  });

  auto* body = new QHBoxLayout;
  body->setContentsMargins(4, 0, 0, 0);
  body->setSpacing(4);
  body->addWidget(tabs_);
  browser_.view()->setParent(this);
  body->addWidget(browser_.view(), 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(2);
  outer->addWidget(top_);
  outer->addWidget(this_url_);
  outer->addLayout(body, 1);

  // Links of the program's scheme are cancelled at once and handled once the web engine has
  // left its navigation request: a handler loads pages of its own, which must not happen
  // inside the request it answers.
  browser_.set_before_navigate([this](const std::string& url, bool& cancel) {
    if (reader::parse_link(url).ours) {
      cancel = true;
      QTimer::singleShot(0, this, [this, url] {
        run([this, url] {
          bool ignored = false;
          model_.before_navigate(url, ignored);
        });
      });
      return;
    }
    run([&] { model_.before_navigate(url, cancel); });
  });

  model_.view.focus = [this](const std::string& name) {
    // Tabs share control names ("txtWordtoSearch"): the tab on show has the first claim.
    // The model's page: a tab's click asks for the focus before the frame shows that tab.
    QWidget* page = tabs_->widget(model_.Pageframe1.active - 1);
    QWidget* own = page ? page->findChild<QWidget*>(QString::fromStdString(name)) : nullptr;
    if (QWidget* w = own ? own : control(name)) w->setFocus();
  };
  model_.view.changed = [this] { sync(); };
  model_.view.resize = [this] { layout_children(); };
  // A timer: the input and paints that came meanwhile are handled first.
  model_.view.later = [this](int ms, std::function<void()> work) {
    QTimer::singleShot(ms, this, [this, work = std::move(work)] { model_.event(work); });
  };
  sync();
}

void MainWindowView::run(const std::function<void()>& work) {
  if (syncing_) return;
  model_.event(work);
  sync();
}

QLabel* MainWindowView::label(reader::Label& model, QWidget* parent, const std::string& name) {
  auto* w = new QLabel(parent);
  w->setObjectName(QString::fromStdString(name));
  w->setWordWrap(true);
  binder_.bind(model, w);
  named_.push_back({name, w});
  return w;
}

QPushButton* MainWindowView::button(reader::Button& model, QWidget* parent, const std::string& name,
                                    std::function<void()> click) {
  auto* w = new QPushButton(parent);
  w->setObjectName(QString::fromStdString(name));
  w->setAutoDefault(false);
  connect(w, &QPushButton::clicked, this, [this, click] { run(click); });
  binder_.bind(model, w);
  named_.push_back({name, w});
  return w;
}

QLineEdit* MainWindowView::text(reader::TextBox& model, QWidget* parent, const std::string& name) {
  auto* w = new QLineEdit(parent);
  w->setObjectName(QString::fromStdString(name));
  binder_.bind(model, w);
  named_.push_back({name, w});
  return w;
}

QListWidget* MainWindowView::writers_list() const { return writings_view_->lstWriters(); }
QListWidget* MainWindowView::writings_list() const { return writings_view_->lstWritings(); }

void MainWindowView::sync() {
  syncing_ = true;
  binder_.draw();
  for (auto* v : findChildren<TabView*>()) v->refresh();
  {
    QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(model_.Pageframe1.active - 1);
  }
  syncing_ = false;
}

QWidget* MainWindowView::control(const std::string& name) const {
  // The frame's "Command1" is Back; a tab's control of the same name is found by its tab, and
  // the Writings tab's after the frame's.
  for (const auto& [n, w] : named_)
    if (n == name) return w;
  return writings_view_ ? writings_view_->control(name) : nullptr;
}

void MainWindowView::layout_children() {
  // The browser keeps its left and top edge and reaches the window's right and bottom edge;
  // the layout does exactly that.
  if (layout()) layout()->activate();
}

void MainWindowView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layout_children();
}

bool MainWindowView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == logo_ && event->type() == QEvent::MouseButtonPress) {
    run([this] { model_.logo_click(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tessarine::gui
