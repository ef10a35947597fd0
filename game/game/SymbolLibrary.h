// What the game world needs of a symbol store: loading symbol files, names and ids, making
// instances, and the keyframe positions of the clips it made.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Brim::Task {
class ITaskBase;
}

namespace ArcBolt::Game {

class ISymbolLibrary {
public:
    // Symbol kinds an instance may be asked for.
    static constexpr int kAnyKind = -1;
    static constexpr int kMovieClipKind = 3;

    virtual ~ISymbolLibrary() = default;

    // Reads a symbol file and adds its symbols; failures go to the failure sink.
    virtual void Load(const std::string& file) = 0;
    // The id of a symbol name; -1 when the library lacks it.
    virtual int GetIdByName(const std::string& name) const = 0;
    // Every (name, id), in name order.
    virtual std::vector<std::pair<std::string, int>> GetNames() const = 0;
    // A new instance owned by the caller; null for an unknown id or another kind than
    // expectedKind (kAnyKind accepts every kind).
    virtual Brim::Task::ITaskBase* Create(int id, int expectedKind) = 0;
    // The current keyframe of a layer of a clip this library made; 0 without such a layer.
    virtual int GetLayerKeyFrame(Brim::Task::ITaskBase* clip, int layer) = 0;
    // The first frame of keyframe k of a layer; 0 without such a layer, -1 for k out of range.
    virtual int GetLayerKeyFrameTime(Brim::Task::ITaskBase* clip, int layer, int k) = 0;

    Brim::Task::ITaskBase* CreateByName(const std::string& name) {
        const int id = GetIdByName(name);
        return id < 0 ? nullptr : Create(id, kAnyKind);
    }
};

} // namespace ArcBolt::Game
