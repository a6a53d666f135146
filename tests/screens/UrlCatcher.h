// Catches the addresses the desktop opens, in place of the browser.
#pragma once
#include <QList>
#include <QObject>
#include <QUrl>

class tUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public Q_SLOTS:
  void Catch(const QUrl& url) { urls.append(url); }
};
