// The base library's URL hooks: a text file named by an http or ftp URL is
// read from the local copy fetched here, and the copy is let go when the
// file closes.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FileSpec;
class QEvent;
class QWidget;

// Fetch hook: downloads the URL into the URL cache and writes the cached
// file's path (at most 259 characters and a zero) into path.
bool FetchUrlToCache(const FileSpec& url, char* path);
// Release hook.
void ReleaseCachedUrl(const FileSpec& url);

// Installs both hooks; status shows the progress text (an empty text
// clears); cancelFrame answers, when a transfer starts, the frame whose
// clicks stop it (see TransferCancelWatch). Either may be empty, and the
// frame null: then a transfer ends only by its time-outs.
void InstallUrlHooks(std::function<void(const std::string&)> status, std::function<QWidget*()> cancelFrame);
// Takes both hooks out again (the status and cancel callbacks with them).
void RemoveUrlHooks();

// The cancel test of one transfer. The user-interface thread runs no
// commands while it waits for a transfer, but the user must be able to stop
// it: each step takes the waiting events with input held back. A left-button
// press on the frame itself or on its status bar, or Ctrl+Break, asks to
// stop (and is taken away); any other input is kept and given back, in
// order, when the transfer has ended. Timer events wait too (timers fire
// again later); socket notifiers are not served, so no automation call runs
// in between.
class TransferCancelWatch : public QObject {
public:
    explicit TransferCancelWatch(QWidget* frame);
    // Gives the input held back to its receivers again.
    ~TransferCancelWatch() override;
    // Takes the events waiting; true once the user asked to stop.
    bool Cancelled();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool AsksToStop(QObject* receiver, QEvent* event) const;
    QPointer<QWidget> frame_;
    bool cancelled_ = false;
    bool taking_ = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};
