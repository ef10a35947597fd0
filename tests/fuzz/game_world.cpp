// Drives a headless stage with arbitrary calls, as a script could make them: actors with any
// ids, kinds, positions, speeds, facings, rectangles, parents and list changes, then frames.
#include "tests/support/GameWorldFakes.h"

#include <cstdint>
#include <cstring>

namespace {

// Reads the input in order. Past the end, every read yields zero, so operations keep running on
// zero bytes instead of stopping.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_pos < m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // The low three bits of one byte choose the form. 0 gives INT32_MAX and 1 gives INT32_MIN. 2
    // builds a big-endian value from the next four bytes. 3 to 7 give a signed byte times four, so
    // the bytes 0x05 then 0xFF give -4.
    int32_t Int() {
        // Small values mostly, the extremes sometimes.
        switch (Byte() & 7) {
        case 0:
            return INT32_MAX;
        case 1:
            return INT32_MIN;
        case 2: {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
            return static_cast<int32_t>(v);
        }
        default:
            return static_cast<int8_t>(Byte()) * 4;
        }
    }
    // Four big-endian bytes are taken as raw float bits, so NaN, infinities and denormals all
    // reach the velocity setters.
    float Float() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        float f;
        std::memcpy(&f, &v, sizeof f);
        return f;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ArcBolt;
    CReader in(data, size);
    GameWorldFakes::SWorld w;
    // These library names are the ones the operations load later: L or A in case 16, S from the
    // second library in case 19.
    w.library->names = {{"A", {1, 3, {2, 3}}}, {"B", {2, 3, {1}}}, {"L", {3, 0, {}}}};
    w.advLibrary->names = {{"S", {1, 3, {4}}}};
    int ops = 0;
    // An input stops at its end or after 1999 operations, whichever comes first.
    while (in.More() && ++ops < 2000) {
        // Ids are only 0 to 7, so operations keep landing on the same few actors and lands. Both a
        // and land are looked up before the operation and may be null.
        const int id = in.Byte() & 7;
        Action::CAction* a = w.ctx.getAction(id);
        Land::CLand* land = w.ctx.getLand(id);
        // Values 0 to 22 are operations, and only 23 reaches the default, which steps a frame.
        switch (in.Byte() % 24) {
        case 0:
            // At most 32 actors and 32 lands are created. Because ids repeat, creation often meets
            // an id that is already in use.
            if (w.ctx.GetActions().size() < 32) w.ctx.createAction(id, in.Byte() % 8, "");
            break;
        case 1:
            if (w.ctx.GetLands().size() < 32) w.ctx.createLand(id, "");
            break;
        case 2:
            // Action list slots are 0 to 15 here, and land slots are 16 to 31 in case 5, with a
            // signed byte as the last argument.
            w.ctx.addActionToActionList(id, in.Byte() % 16, static_cast<int8_t>(in.Byte()));
            break;
        case 3:
            w.ctx.removeActionFromActionList(id);
            break;
        case 4:
            w.ctx.removeCancelActionFromActionList(id);
            break;
        case 5:
            w.ctx.addLandToActionList(id, 16 + in.Byte() % 16, static_cast<int8_t>(in.Byte()));
            break;
        case 6:
            w.ctx.removeLandFromActionList(id);
            break;
        case 7:
            if (in.Byte() & 1) {
                w.ctx.parentActionOnAction(id, in.Byte() & 7, true);
            } else {
                w.ctx.parentActionOnLand(id, in.Byte() & 7, true);
            }
            break;
        case 8:
            if (a) {
                a->x = in.Int();
                a->y = in.Int();
            }
            break;
        case 9:
            if (a) {
                a->setCurVelXFloat(in.Float());
                a->setCurVelY(in.Int());
                a->setCurAccX(in.Int());
                a->setCurAccYFloat(in.Float());
            }
            break;
        case 10:
            if (a)
                a->getCurActionState().setHitRect(in.Byte() % 4 - 1, in.Byte() % 5 - 1, in.Int(),
                                                  in.Int(), in.Int(), in.Int());
            break;
        case 11:
            if (a) {
                a->setMuki(in.Int());
                a->setMutekiCount(static_cast<int8_t>(in.Byte()));
            }
            break;
        case 12:
            if (a) {
                a->setMaxVel(in.Int(), in.Int());
                a->setMinVel(in.Int(), in.Int());
            }
            break;
        case 13:
            if (a) {
                // The symbol file is loaded before choosing animation ids 0 to 3 and layers -1 to
                // 1, and only then is the movie of the current state loaded.
                a->initSymbolDB("a.xml", w.ctx);
                a->getCurActionState().setAnimeID(in.Byte() & 1, in.Byte() % 4);
                a->getCurActionState().setAnimeLayerNo(in.Byte() & 1, in.Byte() % 3 - 1);
                a->loadCurActionStateMovie(w.ctx);
            }
            break;
        case 14:
            if (a) {
                a->keyFrameKeep(in.Byte() & 1);
                a->movieForceReset(in.Byte() & 1);
                // The keep and reset flags are set first so that changeState sees them.
                a->changeState(true);
            }
            break;
        case 15:
            if (land) {
                Land::CLandHit& hit = land->getCurLandActionPtr().getHitRectPtr();
                hit.setBaseRect(in.Int(), in.Int(), in.Int(), in.Int());
                hit.setUp(in.Int());
                hit.setDown(in.Int());
                hit.setLeftWidth(in.Int());
                hit.setLeftHeight(in.Int());
                hit.setRightWidth(in.Int());
                hit.setRightHeight(in.Int());
                hit.setOverlap(in.Int());
            }
            break;
        case 16:
            if (land) {
                land->setInitX(in.Int());
                land->setInitY(in.Int());
                // L and A are the two library names given above, so the clip load can find a name.
                land->loadMovieClip(in.Byte() & 1 ? "L" : "A", w.ctx);
            }
            break;
        case 17:
            if (a) {
                a->setAtk(in.Int());
                a->addDamage(in.Int());
                a->setHP(in.Int());
            }
            break;
        case 18:
            w.ctx.battleEnd(in.Byte() & 1);
            if (a) a->hitLandIgnore(in.Byte() & 1);
            if (land) land->hitIgnore(in.Byte() & 1);
            break;
        case 19:
            if (in.Byte() & 1) {
                w.ctx.addAdvSymbol("S", static_cast<int8_t>(in.Byte()));
            } else {
                // Removing takes a signed byte id, so ids that were never added, including
                // negative ones, are tried.
                w.ctx.removeAdvSymbol(static_cast<int8_t>(in.Byte()), in.Byte() & 1);
            }
            break;
        case 20:
            if (a) a->removeParent();
            if (land) land->valid(in.Byte() & 1);
            break;
        case 21:
            if (a) {
                RECT r;
                // The results are thrown away; only the lookups with kinds 0 to 6 and indexes 0 to
                // 2 are exercised.
                a->getDefHitRect(r);
                (void)a->getHitArray(in.Byte() % 6, in.Byte() % 3);
                (void)a->IsHitKind(in.Byte() % 7, in.Byte() % 3);
            }
            break;
        case 22:
            w.ctx.gameValid(in.Byte() & 1);
            break;
        default:
            w.Frame();
            break;
        }
    }
    // One more frame runs after the last operation, so what the operations left behind is stepped
    // even if no byte chose a frame.
    w.Frame();
    return 0;
}
