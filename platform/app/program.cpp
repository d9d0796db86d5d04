#include "platform/app/program.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/app/runtime_window.h"

namespace app {
namespace {

constexpr std::string_view kCreated = "Created";

struct Program {
  std::map<WindowId, BoundWindow> windows;
  std::vector<Routine> end_routines;
};

Program& TheProgram() {
  static Program program;
  return program;
}

// Resolves each binding's handler name; false (with the fault in *error) for an unknown one.
bool ResolveHandlers(const std::vector<EventBinding>& bindings,
                     std::span<const HandlerBinding> handlers, EventHandlers* resolved,
                     std::string* error) {
  for (const EventBinding& binding : bindings) {
    const auto handler = std::find_if(handlers.begin(), handlers.end(),
                                      [&](const auto& h) { return h.name == binding.handler; });
    if (handler == handlers.end()) {
      *error = "no handler named " + binding.handler;
      return false;
    }
    (*resolved)[binding.event] = handler->handler;
  }
  return true;
}

// Binds the events of design; false (with the fault in *error) for an event its unit type
// does not have or a handler that does not exist.
bool Bind(WindowDesign design, std::span<const HandlerBinding> handlers, BoundWindow* bound,
          std::string* error) {
  EventHandlers window_handlers;
  if (!ResolveHandlers(design.events, handlers, &window_handlers, error)) return false;
  for (const auto& [event, handler] : window_handlers) {
    if (event != kCreated) {
      *error = "window " + design.name + " has no event " + event;
      return false;
    }
    bound->on_created = handler;
  }
  for (const UnitDesign& unit : design.units) {
    EventHandlers unit_handlers;
    if (!ResolveHandlers(unit.events, handlers, &unit_handlers, error)) return false;
    for (const auto& binding : unit.events) {
      if (!HasEvent(unit.type, binding.event)) {
        *error = "unit " + unit.name + " has no event " + binding.event;
        return false;
      }
    }
    bound->unit_handlers.push_back(std::move(unit_handlers));
  }
  bound->design = std::move(design);
  return true;
}

bool LoadDesigns(const QString& folder, std::span<const HandlerBinding> handlers,
                 std::map<WindowId, BoundWindow>* windows, std::string* error) {
  const QDir dir(folder);
  const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
  if (files.isEmpty()) {
    *error = "no design in " + folder.toStdString();
    return false;
  }
  for (const QString& name : files) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
      *error = "cannot read " + name.toStdString();
      return false;
    }
    const QByteArray json = file.readAll();
    auto design = ParseWindowDesign(std::string_view(json.constData(), json.size()), error);
    BoundWindow bound;
    if (!design || !Bind(std::move(*design), handlers, &bound, error)) {
      *error = name.toStdString() + ": " + *error;
      return false;
    }
    const WindowId id = bound.design.id;
    (*windows)[id] = std::move(bound);
  }
  return true;
}

void RunEndRoutines() {
  // Taken out first, so a routine that ends the program itself cannot run them twice.
  const std::vector<Routine> routines = std::move(TheProgram().end_routines);
  TheProgram().end_routines.clear();
  for (Routine routine : routines) routine();
}

}  // namespace

bool RuntimeInit(std::string_view design_folder, std::span<const HandlerBinding> handlers) {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr) {
    std::fputs("RuntimeInit: no QApplication\n", stderr);
    return false;
  }
  // Notice boxes are shown while no window is visible; closing one must not end the program.
  // The message loop ends when the last loaded window is gone instead.
  application->setQuitOnLastWindowClosed(false);
  std::map<WindowId, BoundWindow> windows;
  std::string error;
  const bool loaded = LoadDesigns(
      QString::fromUtf8(design_folder.data(), static_cast<qsizetype>(design_folder.size())),
      handlers, &windows, &error);
  if (!loaded) std::fprintf(stderr, "RuntimeInit: %s\n", error.c_str());
  TheProgram().windows = loaded ? std::move(windows) : std::map<WindowId, BoundWindow>();
  return loaded;
}

void RuntimeAddCallback(Routine routine) {
  std::vector<Routine>& routines = TheProgram().end_routines;
  if (std::find(routines.begin(), routines.end(), routine) == routines.end()) {
    routines.push_back(routine);
  }
}

bool RuntimeLoadWindow(WindowId window) {
  const auto bound = TheProgram().windows.find(window);
  if (bound == TheProgram().windows.end() || FindLoadedWindow(window) != nullptr) return false;
  const Routine on_created = bound->second.on_created;
  const QPointer<RuntimeWindow> loaded = new RuntimeWindow(bound->second);
  if (on_created) on_created();
  // The Created handler runs nested event loops; a window destroyed meanwhile is not shown.
  if (loaded) loaded->show();
  return true;
}

void RuntimeMessageLoop() {
  if (QCoreApplication::instance() == nullptr) return;
  QEventLoop loop;
  SetLastWindowGoneCallback([&loop] { loop.quit(); });
  // Checked after the callback is set: no window may go between the check and exec().
  if (AnyWindowLoaded()) loop.exec();
  SetLastWindowGoneCallback(nullptr);
}

void RuntimeExit(int32_t code) {
  RunEndRoutines();
  std::fflush(nullptr);
  // std::_Exit, not exit(): a worker thread abandoned after a time-out may still run, and
  // static destructors (joinable threads, shared tables) must neither wait for it nor race.
  std::_Exit(code);
}

void RuntimeRunProgram(int32_t (*entry)()) { RuntimeExit(entry()); }

}  // namespace app
