// Helpers for playing movie clips frame by frame: a recording shown object, recording music
// and sound-effect players, and clip builders.
#pragma once

#include "framework/movie/Command.h"
#include "framework/movie/Layer.h"
#include "framework/movie/MovieClip.h"
#include "framework/movie/SoundControl.h"
#include "framework/tasks/TaskContext.h"

#include <set>
#include <string>
#include <vector>

namespace MovieTest {

using namespace Brim::Movie;
using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

// Records every draw with its name and global values, and counts its resets.
class CRecorder : public ITaskBase {
public:
    CRecorder(std::vector<std::string>& log, std::string name)
        : m_log(log), m_name(std::move(name)) {}
    void OnDraw(CTaskContext&) override {
        SMotionParam p;
        getMotionParam(p, true);
        m_log.push_back(m_name);
        last = p;
    }
    SMotionParam& getMotionParam(SMotionParam& out, bool global) override {
        if (global && !getParent().IsNull()) return getParent()->getMotionParam(out, true);
        out = SMotionParam();
        return out;
    }
    void OnReset(CTaskContext&) override { ++resets; }
    void getSize(int& w, int& h) override {
        w = 30;
        h = 20;
    }
    SMotionParam last;
    int resets = 0;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class CMusicRecorder : public IMusicControl {
public:
    void Stop() override { calls.push_back("Stop"); }
    void Open(int track) override { calls.push_back("Open " + std::to_string(track)); }
    void Play() override { calls.push_back("Play"); }
    void Pause() override { calls.push_back("Pause"); }
    void Replay() override { calls.push_back("Replay"); }
    void FadeOut(int frames) override { calls.push_back("FadeOut " + std::to_string(frames)); }
    void FadeIn(int frames) override { calls.push_back("FadeIn " + std::to_string(frames)); }
    std::vector<std::string> calls;
};

class CEffectRecorder : public ISoundEffectControl {
public:
    bool ApplySeVolume(int n) override { return known.count(n) != 0; }
    void Stop(int n) override { Log("Stop", n); }
    void Play(int n) override { Log("Play", n); }
    void PlayIfStopped(int n) override { Log("PlayIfStopped", n); }
    void PlayLoop(int n) override { Log("PlayLoop", n); }
    void PlayLoopIfStopped(int n) override { Log("PlayLoopIfStopped", n); }
    bool IsPlay(int n) override { return playing.count(n) != 0; }
    std::set<int> known;
    std::set<int> playing;
    std::vector<std::string> calls;

private:
    void Log(const char* what, int n) {
        calls.push_back(std::string(what) + " " + std::to_string(n));
    }
};

// An update pass and a draw pass over a clip.
struct SPlayer {
    CTaskContext context;
    void Update(ITaskBase& task) {
        context.passFlag = true;
        task.Run(context);
    }
    void Draw(ITaskBase& task) {
        context.passFlag = false;
        task.Run(context);
    }
    void Frame(ITaskBase& task) {
        Update(task);
        Draw(task);
    }
};

// A plain entry showing shown (owned; null: borrowed) for duration frames.
inline CSymbolInstance* Entry(ITaskBase* shown, int duration, bool born = false) {
    auto* e = new CSymbolInstance(born);
    e->setShown(shown, shown == nullptr);
    e->setState(duration);
    return e;
}

// Adds a layer of entries to the clip, entries pointing at the clip.
inline CLayer* AddLayer(CMovieClip& clip, std::vector<CLayerFrame*> entries) {
    auto* layer = new CLayer;
    const int n = clip.getLayerCount();
    Brim::Task::AddTask(&clip, layer, n, true);
    int i = 0;
    for (CLayerFrame* e : entries) {
        e->setParent(Tamberlo::DTL::CRefPtr<Brim::Task::ITaskList>(&clip, false));
        e->setTaskPriority(i++);
        layer->AddEntry(e);
    }
    return layer;
}

} // namespace MovieTest
