// The script VM against Lua 5.4 on the same work: recursive calls, a tight loop, method calls,
// fiber resumes against coroutines, map and array work against tables, string appends, and
// short-lived cycles left to each side's collector, map erases and map key patterns (ints that
// follow each other, grid keys, floats, strings, absent keys, erase then store), exceptions, bit
// operations,
// float arithmetic, string-keyed maps of maps and a string-keyed state machine, inherited methods
// on several subclasses in turn, Base::method() chains, sorting objects, a particle system over
// float arrays, A* on a grid and a priority queue class. The Xtal side runs
// as the game runs it: a step budget of 10^8 for each outermost call, the default heap limit,
// and the light collection step inside the timing. Each side runs its script once untimed
// first.
#include "platform/xtal/Environment.h"
#include "platform/xtal/Map.h"
#include "game/title/TitleContext.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"
#include "script/ScriptHost.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>

namespace {

const char* const xtalFib = "fun fib(n){ if(n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
                            "result: fib(27);";
const char* const luaFib =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "result = fib(27)";

const char* const xtalLoop =
    "fun run(){ s: 0; for(i: 0; i < 10000000; ++i){ s += i; } return s; }\n"
    "result: run();";
const char* const luaLoop =
    "local function run() local s = 0 for i = 0, 9999999 do s = s + i end return s end\n"
    "result = run()";

const char* const xtalMethods =
    "class Counter{ _n: 0; add(k){ _n += k; } get(){ return _n; } }\n"
    "fun run(){ c: Counter(); for(i: 0; i < 1000000; ++i){ c.add(1); } return c.get(); }\n"
    "result: run();";
const char* const luaMethods = "local Counter = {} Counter.__index = Counter\n"
                               "function Counter.new() return setmetatable({n = 0}, Counter) end\n"
                               "function Counter:add(k) self.n = self.n + k end\n"
                               "function Counter:get() return self.n end\n"
                               "local function run() local c = Counter.new() for i = 0, 999999 do "
                               "c:add(1) end return c:get() end\n"
                               "result = run()";

const char* const xtalFiber =
    "fiber gen(){ i: 0; while(true){ yield i; ++i; } }\n"
    "fun run(){ s: 0; for(i: 0; i < 100000; ++i){ s += gen(); } return s; }\n"
    "result: run();";
const char* const luaFiber =
    "local gen = coroutine.wrap(function() local i = 0 while true do coroutine.yield(i) i = i + 1 "
    "end end)\n"
    "local function run() local s = 0 for i = 0, 99999 do s = s + gen() end return s end\n"
    "result = run()";

const char* const xtalMap =
    "fun run(){ m: [:]; for(i: 0; i < 100000; ++i){ m[i * 7] = i; } s: 0; "
    "for(i: 0; i < 100000; ++i){ s += m[i * 7]; } return s; }\n"
    "result: run();";
const char* const luaMap =
    "local function run() local m = {} for i = 0, 99999 do m[i * 7] = i end local s = 0 "
    "for i = 0, 99999 do s = s + m[i * 7] end return s end\n"
    "result = run()";

const char* const xtalArray =
    "fun run(){ a: []; for(i: 0; i < 1000000; ++i){ a.push_back(i); } s: 0; "
    "for(i: 0; i < 1000000; ++i){ s += a[i]; } return s; }\n"
    "result: run();";
const char* const luaArray =
    "local function run() local a = {} for i = 0, 999999 do a[#a + 1] = i end local s = 0 "
    "for i = 1, 1000000 do s = s + a[i] end return s end\n"
    "result = run()";

const char* const xtalAppend =
    "fun run(){ s: \"\"; for(i: 0; i < 10000; ++i){ s ~= \"ab\"; } return s.size; }\n"
    "result: run();";
const char* const luaAppend =
    "local function run() local s = \"\" for i = 0, 9999 do s = s .. \"ab\" end return #s end\n"
    "result = run()";

// 10^5 two-object cycles, dropped at once: only a collector frees them.
const char* const xtalCycles =
    "fun run(){ for(i: 0; i < 100000; ++i){ a: [i]; b: [a]; a.push_back(b); } }\n"
    "result: run();";
const char* const luaCycles =
    "local function run() for i = 0, 99999 do local a = {i} local b = {a} a[2] = b end end\n"
    "result = run()";

// 60,000 inserts, then every key erased (half in insertion order, half from the back), then
// 2,000 erases from a 200,000-entry map, and 20,000 NaN keys: each erase and insert is O(1) on
// average.
const char* const xtalMapErase =
    "fun run(){ m: [:]; for(i: 0; i < 60000; ++i){ m[i] = i; } "
    "for(i: 0; i < 30000; ++i){ m.erase(i); m.erase(59999 - i); } "
    "big: [:]; for(i: 0; i < 200000; ++i){ big[i] = i; } "
    "for(i: 0; i < 2000; ++i){ big.erase(i * 97); } "
    "n: \"nan\".to_f; nan: [:]; for(i: 0; i < 20000; ++i){ nan[n] = i; } "
    "return m.size() + big.size() + nan.size(); }\n"
    "result: run();";
const char* const luaMapErase =
    "local function run() local m = {} for i = 0, 59999 do m[i] = i end "
    "for i = 0, 29999 do m[i] = nil m[59999 - i] = nil end "
    "local big = {} for i = 0, 199999 do big[i] = i end "
    "for i = 0, 1999 do big[i * 97] = nil end "
    "local nan = {} for i = 0, 19999 do nan[#nan + 1] = i end "
    "return #nan end\n"
    "result = run()";

// Map key patterns, each store then look-up work over 10^5 keys: ints that follow each other,
// floats i * 0.5, strings (made in the run, on both sides),
// look-ups of absent keys, and an erase then a store of the same key 10^6 times.
const char* const xtalMapSeq =
    "fun run(){ m: [:]; for(i: 0; i < 100000; ++i){ m[i] = i; } s: 0; "
    "for(i: 0; i < 100000; ++i){ s += m[i]; } return s; }\n"
    "result: run();";
const char* const luaMapSeq =
    "local function run() local m = {} for i = 0, 99999 do m[i] = i end local s = 0 "
    "for i = 0, 99999 do s = s + m[i] end return s end\n"
    "result = run()";

// 128 × 256 grid keys x * 65536 + y: keys that differ in their high bits.
const char* const xtalMapGrid =
    "fun run(){ m: [:]; for(x: 0; x < 128; ++x){ for(y: 0; y < 256; ++y){ m[x * 65536 + y] = y; } "
    "} s: 0; for(r: 0; r < 3; ++r){ for(x: 0; x < 128; ++x){ for(y: 0; y < 256; ++y){ "
    "s += m[x * 65536 + y]; } } } return s; }\n"
    "result: run();";
const char* const luaMapGrid =
    "local function run() local m = {} for x = 0, 127 do for y = 0, 255 do m[x * 65536 + y] = y "
    "end end local s = 0 for r = 1, 3 do for x = 0, 127 do for y = 0, 255 do "
    "s = s + m[x * 65536 + y] end end end return s end\n"
    "result = run()";

const char* const xtalMapFloat =
    "fun run(){ m: [:]; for(i: 0; i < 100000; ++i){ m[i * 0.5] = i; } s: 0; "
    "for(i: 0; i < 100000; ++i){ s += m[i * 0.5]; } return s; }\n"
    "result: run();";
const char* const luaMapFloat =
    "local function run() local m = {} for i = 0, 99999 do m[i * 0.5] = i end local s = 0 "
    "for i = 0, 99999 do s = s + m[i * 0.5] end return s end\n"
    "result = run()";

const char* const xtalMapString =
    "fun run(){ k: []; for(i: 0; i < 100000; ++i){ k.push_back(\"key\" ~ i); } m: [:]; "
    "for(i: 0; i < 100000; ++i){ m[k[i]] = i; } s: 0; "
    "for(i: 0; i < 100000; ++i){ s += m[k[i]]; } return s; }\n"
    "result: run();";
const char* const luaMapString =
    "local function run() local k = {} for i = 0, 99999 do k[#k + 1] = \"key\" .. i end "
    "local m = {} for i = 1, 100000 do m[k[i]] = i end local s = 0 "
    "for i = 1, 100000 do s = s + m[k[i]] end return s end\n"
    "result = run()";

const char* const xtalMapAbsent =
    "fun run(){ m: [:]; for(i: 0; i < 131072; ++i){ m[i] = i; } c: 0; "
    "for(i: 0; i < 1000000; ++i){ if(!m[i + 131072]){ ++c; } } return c; }\n"
    "result: run();";
const char* const luaMapAbsent =
    "local function run() local m = {} for i = 0, 131071 do m[i] = i end local c = 0 "
    "for i = 0, 999999 do if not m[i + 131072] then c = c + 1 end end return c end\n"
    "result = run()";

const char* const xtalMapEraseStore =
    "fun run(){ m: [:]; for(i: 0; i < 100000; ++i){ m[i] = i; } "
    "for(i: 0; i < 1000000; ++i){ k: i % 100000; m.erase(k); m[k] = i; } return m.size(); }\n"
    "result: run();";
const char* const luaMapEraseStore =
    "local function run() local m = {} for i = 0, 99999 do m[i] = i end "
    "for i = 0, 999999 do local k = i % 100000 m[k] = nil m[k] = i end return #m end\n"
    "result = run()";

// 10^5 rounds of a throw out of a called function (every other call) and a throw caught in place.
const char* const xtalExceptions =
    "fun thrower(i){ if(i % 2 == 0){ throw i; } return i; }\n"
    "fun run(){ s: 0; for(i: 0; i < 100000; ++i){ try { s += thrower(i); } catch(e){ s += e; } "
    "try { throw i; } catch(e){ s -= e; } } return s; }\n"
    "result: run();";
const char* const luaExceptions =
    "local function thrower(i) if i % 2 == 0 then error(i) end return i end\n"
    "local function run() local s = 0 for i = 0, 99999 do local ok, e = pcall(thrower, i) "
    "s = s + e local ok2, e2 = pcall(error, i) s = s - e2 end return s end\n"
    "result = run()";

const char* const xtalBitOps =
    "fun run(){ s: 0; for(i: 0; i < 1000000; ++i){ s = ((s ^ (i << 3)) & 65535) | (i >> 2); "
    "s = s ^ (s >> 5); } return s; }\n"
    "result: run();";
const char* const luaBitOps =
    "local function run() local s = 0 for i = 0, 999999 do s = ((s ~ (i << 3)) & 65535) | "
    "(i >> 2) s = s ~ (s >> 5) end return s end\n"
    "result = run()";

const char* const xtalFloatMath =
    "fun run(){ x: 0.0; y: 10.0; vx: 1.5; vy: 0.0; for(i: 0; i < 1000000; ++i){ "
    "vx = vx * 0.999 + 0.01; vy = vy - 9.8 * 0.016; x = x + vx * 0.016; y = y + vy * 0.016; "
    "if(y < 0.0){ y = -y; vy = -vy * 0.8; } } return x + y; }\n"
    "result: run();";
const char* const luaFloatMath =
    "local function run() local x, y, vx, vy = 0.0, 10.0, 1.5, 0.0 for i = 0, 999999 do "
    "vx = vx * 0.999 + 0.01 vy = vy - 9.8 * 0.016 x = x + vx * 0.016 y = y + vy * 0.016 "
    "if y < 0.0 then y = -y vy = -vy * 0.8 end end return x + y end\n"
    "result = run()";

// A map of maps of stats, every key a string literal.
const char* const xtalStatMaps =
    "fun run(){ stats: [:]; names: [\"hp\", \"mp\", \"atk\", \"def\", \"spd\"]; "
    "for(i: 0; i < 5; ++i){ stats[names[i]] = [\"cur\": 0, \"max\": 1000, \"gain\": i]; } "
    "for(i: 0; i < 200000; ++i){ st: stats[\"hp\"]; st[\"cur\"] = st[\"cur\"] + "
    "stats[\"atk\"][\"gain\"]; if(st[\"cur\"] > st[\"max\"]){ st[\"cur\"] = 0; } "
    "stats[\"mp\"][\"cur\"] = stats[\"mp\"][\"cur\"] + 1; } "
    "return stats[\"hp\"][\"cur\"] + stats[\"mp\"][\"cur\"]; }\n"
    "result: run();";
const char* const luaStatMaps =
    "local function run() local stats = {} local names = {\"hp\", \"mp\", \"atk\", \"def\", "
    "\"spd\"} for i = 1, 5 do stats[names[i]] = {cur = 0, max = 1000, gain = i - 1} end "
    "for i = 0, 199999 do local st = stats[\"hp\"] st[\"cur\"] = st[\"cur\"] + "
    "stats[\"atk\"][\"gain\"] if st[\"cur\"] > st[\"max\"] then st[\"cur\"] = 0 end "
    "stats[\"mp\"][\"cur\"] = stats[\"mp\"][\"cur\"] + 1 end "
    "return stats[\"hp\"][\"cur\"] + stats[\"mp\"][\"cur\"] end\n"
    "result = run()";

const char* const xtalStateMachine =
    "fun run(){ next: [\"idle\": \"walk\", \"walk\": \"run\", \"run\": \"jump\", \"jump\": "
    "\"fall\", \"fall\": \"idle\"]; state: \"idle\"; c: 0; for(i: 0; i < 1000000; ++i){ "
    "state = next[state]; if(state == \"jump\"){ ++c; } } return c; }\n"
    "result: run();";
const char* const luaStateMachine =
    "local function run() local next = {idle = \"walk\", walk = \"run\", run = \"jump\", "
    "jump = \"fall\", fall = \"idle\"} local state = \"idle\" local c = 0 for i = 0, 999999 do "
    "state = next[state] if state == \"jump\" then c = c + 1 end end return c end\n"
    "result = run()";

// One inherited method and instance variable, called on instances of four subclasses in turn.
const char* const xtalSubclasses =
    "class Actor{ _x: 0; move(d){ _x += d; return _x; } }\n"
    "class Slime(Actor){ } class Bat(Actor){ } class Ghost(Actor){ } class Imp(Actor){ }\n"
    "fun run(){ a: [Slime(), Bat(), Ghost(), Imp()]; s: 0; for(i: 0; i < 1000000; ++i){ "
    "s += a[i % 4].move(1); } return s; }\n"
    "result: run();";
const char* const luaSubclasses =
    "local Actor = {} Actor.__index = Actor\n"
    "function Actor:move(d) self.x = self.x + d return self.x end\n"
    "local function sub() local c = setmetatable({}, Actor) c.__index = c return c end\n"
    "local Slime, Bat, Ghost, Imp = sub(), sub(), sub(), sub()\n"
    "local function make(c) return setmetatable({x = 0}, c) end\n"
    "local function run() local a = {make(Slime), make(Bat), make(Ghost), make(Imp)} "
    "local s = 0 for i = 0, 999999 do s = s + a[i % 4 + 1]:move(1) end return s end\n"
    "result = run()";

// Each override calls the one above it by its class's name.
const char* const xtalBaseCalls =
    "class A{ f(x){ return x + 1; } } class B(A){ f(x){ return A::f(x) + 1; } }\n"
    "class C(B){ f(x){ return B::f(x) + 1; } }\n"
    "fun run(){ c: C(); s: 0; for(i: 0; i < 300000; ++i){ s += c.f(i); } return s; }\n"
    "result: run();";
const char* const luaBaseCalls =
    "local A = {} A.__index = A function A:f(x) return x + 1 end\n"
    "local B = setmetatable({}, A) B.__index = B function B:f(x) return A.f(self, x) + 1 end\n"
    "local C = setmetatable({}, B) C.__index = C function C:f(x) return B.f(self, x) + 1 end\n"
    "local function run() local c = setmetatable({}, C) local s = 0 for i = 0, 299999 do "
    "s = s + c:f(i) end return s end\n"
    "result = run()";

// 20,000 objects made, then put in order of their key by a quicksort in the script.
const char* const xtalSortObjects =
    "class Item{ _k: 0; initialize(k){ _k = k; } key(){ return _k; } }\n"
    "fun qs(a, lo, hi){ while(lo < hi){ p: a[(lo + hi) / 2].key(); i: lo; j: hi; "
    "while(i <= j){ while(a[i].key() < p){ ++i; } while(a[j].key() > p){ --j; } "
    "if(i <= j){ t: a[i]; a[i] = a[j]; a[j] = t; ++i; --j; } } "
    "if(j - lo < hi - i){ qs(a, lo, j); lo = i; } else { qs(a, i, hi); hi = j; } } }\n"
    "fun run(){ a: []; seed: 1; for(i: 0; i < 20000; ++i){ seed = (seed * 75 + 74) % 65537; "
    "a.push_back(Item(seed)); } qs(a, 0, a.size() - 1); return a[0].key(); }\n"
    "result: run();";
const char* const luaSortObjects =
    "local Item = {} Item.__index = Item\n"
    "function Item.new(k) return setmetatable({k = k}, Item) end\n"
    "function Item:key() return self.k end\n"
    "local function qs(a, lo, hi) while lo < hi do local p = a[(lo + hi) // 2]:key() "
    "local i, j = lo, hi while i <= j do while a[i]:key() < p do i = i + 1 end "
    "while a[j]:key() > p do j = j - 1 end if i <= j then a[i], a[j] = a[j], a[i] "
    "i = i + 1 j = j - 1 end end "
    "if j - lo < hi - i then qs(a, lo, j) lo = i else qs(a, i, hi) hi = j end end end\n"
    "local function run() local a = {} local seed = 1 for i = 0, 19999 do "
    "seed = (seed * 75 + 74) % 65537 a[#a + 1] = Item.new(seed) end qs(a, 1, #a) "
    "return a[1]:key() end\n"
    "result = run()";

// A particle system over parallel float arrays: 2,000 particles, 200 frames of gravity, motion,
// a bounce off the floor and a respawn when a life runs out.
const char* const xtalParticles =
    "fun run(){ n: 2000; px: []; py: []; vx: []; vy: []; life: []; seed: 7; "
    "for(i: 0; i < n; ++i){ seed = (seed * 1103 + 12345) % 65536; px.push_back(0.0); "
    "py.push_back(0.0); vx.push_back((seed % 200) * 0.01 - 1.0); "
    "vy.push_back((seed % 300) * 0.02); life.push_back((seed % 100) * 0.02); } "
    "for(frame: 0; frame < 200; ++frame){ for(i: 0; i < n; ++i){ "
    "vy[i] = vy[i] - 9.8 * 0.016; px[i] = px[i] + vx[i] * 0.016; "
    "py[i] = py[i] + vy[i] * 0.016; "
    "if(py[i] < 0.0){ py[i] = -py[i]; vy[i] = -vy[i] * 0.5; } "
    "life[i] = life[i] - 0.016; "
    "if(life[i] < 0.0){ px[i] = 0.0; py[i] = 0.0; vy[i] = 3.0; life[i] = 2.0; } } } "
    "s: 0.0; for(i: 0; i < n; ++i){ s += px[i] + py[i]; } return s; }\n"
    "result: run();";
const char* const luaParticles =
    "local function run() local n = 2000 local px, py, vx, vy, life = {}, {}, {}, {}, {} "
    "local seed = 7 for i = 1, n do seed = (seed * 1103 + 12345) % 65536 px[i] = 0.0 "
    "py[i] = 0.0 vx[i] = (seed % 200) * 0.01 - 1.0 vy[i] = (seed % 300) * 0.02 "
    "life[i] = (seed % 100) * 0.02 end "
    "for frame = 0, 199 do for i = 1, n do "
    "vy[i] = vy[i] - 9.8 * 0.016 px[i] = px[i] + vx[i] * 0.016 "
    "py[i] = py[i] + vy[i] * 0.016 "
    "if py[i] < 0.0 then py[i] = -py[i] vy[i] = -vy[i] * 0.5 end "
    "life[i] = life[i] - 0.016 "
    "if life[i] < 0.0 then px[i] = 0.0 py[i] = 0.0 vy[i] = 3.0 life[i] = 2.0 end end end "
    "local s = 0.0 for i = 1, n do s = s + px[i] + py[i] end return s end\n"
    "result = run()";

// A* on a 64 x 64 grid with a fifth of it walls, eight searches corner to corner: g-scores and
// closed marks in arrays, the open set a binary heap in two parallel arrays (node, f-score).
const char* const xtalAStar =
    "fun hpush(heap, hf, node, f){ heap.push_back(node); hf.push_back(f); i: heap.size() - 1; "
    "while(i > 0){ p: (i - 1) / 2; if(hf[p] <= f){ break; } heap[i] = heap[p]; hf[i] = hf[p]; "
    "i = p; } heap[i] = node; hf[i] = f; }\n"
    "fun hpop(heap, hf){ top: heap[0]; last: heap.pop_back(); lf: hf.pop_back(); "
    "n: heap.size(); if(n > 0){ i: 0; while(true){ c: i * 2 + 1; if(c >= n){ break; } "
    "if(c + 1 < n && hf[c + 1] < hf[c]){ c = c + 1; } if(hf[c] >= lf){ break; } "
    "heap[i] = heap[c]; hf[i] = hf[c]; i = c; } heap[i] = last; hf[i] = lf; } return top; }\n"
    "fun search(wall, w, h, start, goal){ n: w * h; g: []; closed: []; "
    "for(i: 0; i < n; ++i){ g.push_back(1000000); closed.push_back(false); } "
    "gx: goal % w; gy: goal / w; heap: []; hf: []; g[start] = 0; hpush(heap, hf, start, 0); "
    "while(heap.size() > 0){ cur: hpop(heap, hf); if(cur == goal){ return g[cur]; } "
    "if(closed[cur]){ continue; } closed[cur] = true; cx: cur % w; cy: cur / w; "
    "for(d: 0; d < 4; ++d){ nx: cx; ny: cy; if(d == 0){ nx = cx + 1; } else if(d == 1){ "
    "nx = cx - 1; } else if(d == 2){ ny = cy + 1; } else { ny = cy - 1; } "
    "if(nx >= 0 && nx < w && ny >= 0 && ny < h){ nb: ny * w + nx; "
    "if(!wall[nb] && !closed[nb]){ ng: g[cur] + 1; if(ng < g[nb]){ g[nb] = ng; dx: nx - gx; "
    "if(dx < 0){ dx = -dx; } dy: ny - gy; if(dy < 0){ dy = -dy; } "
    "hpush(heap, hf, nb, ng + dx + dy); } } } } } return -1; }\n"
    "fun run(){ w: 64; h: 64; n: w * h; wall: []; seed: 11; for(i: 0; i < n; ++i){ "
    "seed = (seed * 1103 + 12345) % 65536; wall.push_back(seed % 100 < 20); } total: 0; "
    "for(q: 0; q < 8; ++q){ start: q * 7; goal: n - 1 - q * 5; wall[start] = false; "
    "wall[goal] = false; total += search(wall, w, h, start, goal); } return total; }\n"
    "result: run();";
const char* const luaAStar =
    "local function hpush(heap, hf, node, f) heap[#heap + 1] = node hf[#hf + 1] = f "
    "local i = #heap while i > 1 do local p = i // 2 if hf[p] <= f then break end "
    "heap[i] = heap[p] hf[i] = hf[p] i = p end heap[i] = node hf[i] = f end\n"
    "local function hpop(heap, hf) local top = heap[1] local last = heap[#heap] "
    "local lf = hf[#hf] heap[#heap] = nil hf[#hf] = nil local n = #heap if n > 0 then "
    "local i = 1 while true do local c = i * 2 if c > n then break end "
    "if c + 1 <= n and hf[c + 1] < hf[c] then c = c + 1 end if hf[c] >= lf then break end "
    "heap[i] = heap[c] hf[i] = hf[c] i = c end heap[i] = last hf[i] = lf end return top end\n"
    "local function search(wall, w, h, start, goal) local n = w * h local g, closed = {}, {} "
    "for i = 0, n - 1 do g[i] = 1000000 closed[i] = false end "
    "local gx, gy = goal % w, goal // w local heap, hf = {}, {} g[start] = 0 "
    "hpush(heap, hf, start, 0) while #heap > 0 do local cur = hpop(heap, hf) "
    "if cur == goal then return g[cur] end if not closed[cur] then closed[cur] = true "
    "local cx, cy = cur % w, cur // w for d = 0, 3 do local nx, ny = cx, cy "
    "if d == 0 then nx = cx + 1 elseif d == 1 then nx = cx - 1 elseif d == 2 then "
    "ny = cy + 1 else ny = cy - 1 end "
    "if nx >= 0 and nx < w and ny >= 0 and ny < h then local nb = ny * w + nx "
    "if not wall[nb] and not closed[nb] then local ng = g[cur] + 1 if ng < g[nb] then "
    "g[nb] = ng local dx = nx - gx if dx < 0 then dx = -dx end local dy = ny - gy "
    "if dy < 0 then dy = -dy end hpush(heap, hf, nb, ng + dx + dy) end end end end end end "
    "return -1 end\n"
    "local function run() local w, h = 64, 64 local n = w * h local wall = {} local seed = 11 "
    "for i = 0, n - 1 do seed = (seed * 1103 + 12345) % 65536 wall[i] = seed % 100 < 20 end "
    "local total = 0 for q = 0, 7 do local start, goal = q * 7, n - 1 - q * 5 "
    "wall[start] = false wall[goal] = false total = total + search(wall, w, h, start, goal) "
    "end return total end\n"
    "result = run()";

// A priority queue as a class: a binary heap of keys in an instance variable (read where it is
// used, on both sides), 2·10^4 pushes of scattered keys then every key popped, in order.
const char* const xtalPriorityQueue =
    "class Queue{ _keys: null; _n: 0; initialize(){ _keys = []; } size(){ return _n; } "
    "push(k){ _keys.push_back(k); i: _n; _n += 1; while(i > 0){ p: (i - 1) / 2; "
    "pk: _keys[p]; if(pk <= k){ break; } _keys[i] = pk; i = p; } _keys[i] = k; } "
    "pop(){ top: _keys[0]; _n -= 1; last: _keys.pop_back(); if(_n > 0){ i: 0; n: _n; "
    "while(true){ c: i * 2 + 1; if(c >= n){ break; } ck: _keys[c]; if(c + 1 < n){ "
    "rk: _keys[c + 1]; if(rk < ck){ c = c + 1; ck = rk; } } if(ck >= last){ break; } "
    "_keys[i] = ck; i = c; } _keys[i] = last; } return top; } }\n"
    "fun run(){ q: Queue(); seed: 3; for(i: 0; i < 20000; ++i){ "
    "seed = (seed * 75 + 74) % 65537; q.push(seed); } s: 0; prev: -1; "
    "while(q.size() > 0){ k: q.pop(); if(k < prev){ s -= 1000000; } prev = k; s += k % 7; } "
    "return s; }\n"
    "result: run();";
const char* const luaPriorityQueue =
    "local Queue = {} Queue.__index = Queue\n"
    "function Queue.new() return setmetatable({keys = {}, n = 0}, Queue) end\n"
    "function Queue:size() return self.n end\n"
    "function Queue:push(k) self.keys[self.n + 1] = k local i = self.n self.n = self.n + 1 "
    "while i > 0 do local p = (i - 1) // 2 local pk = self.keys[p + 1] if pk <= k then break "
    "end self.keys[i + 1] = pk i = p end self.keys[i + 1] = k end\n"
    "function Queue:pop() local top = self.keys[1] self.n = self.n - 1 "
    "local last = self.keys[self.n + 1] self.keys[self.n + 1] = nil if self.n > 0 then "
    "local i = 0 local n = self.n while true do local c = i * 2 + 1 if c >= n then break end "
    "local ck = self.keys[c + 1] if c + 1 < n then local rk = self.keys[c + 2] if rk < ck then "
    "c = c + 1 ck = rk end end if ck >= last then break end self.keys[i + 1] = ck i = c end "
    "self.keys[i + 1] = last end return top end\n"
    "local function run() local q = Queue.new() local seed = 3 for i = 0, 19999 do "
    "seed = (seed * 75 + 74) % 65537 q:push(seed) end local s, prev = 0, -1 "
    "while q:size() > 0 do local k = q:pop() if k < prev then s = s - 1000000 end prev = k "
    "s = s + k % 7 end return s end\n"
    "result = run()";

// The game's budget for each call from the game (the script host's).
constexpr std::uint64_t gameStepBudget = 100000000;

void runXtal(benchmark::State& state, const char* src) {
    xtal::Environment env;
    xtal::Value code = env.compile(src, "bench.xtal");
    if (code.isNull()) {
        state.SkipWithError(env.errors().front().text().c_str());
        return;
    }
    auto once = [&] {
        env.vm().setStepLimit(gameStepBudget);
        bool ran = env.run(code);
        env.vm().setStepLimit(0);
        if (!ran) state.SkipWithError(env.exceptionText().c_str());
        else env.collectStep();
        return ran;
    };
    // An untimed first run, as on the Lua side: a process's first run touches fresh memory (page
    // faults), which the later ones reuse.
    if (!once()) return;
    for (auto _ : state) {
        if (!once()) return;
    }
}

void runLua(benchmark::State& state, const char* src) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, src) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    auto once = [&] {
        lua_pushvalue(L, -1);
        if (lua_pcall(L, 0, 0, 0) == LUA_OK) return true;
        state.SkipWithError(lua_tostring(L, -1));
        return false;
    };
    // Untimed first, as on the Xtal side.
    if (once()) {
        for (auto _ : state) {
            if (!once()) break;
        }
    }
    lua_close(L);
}

void XtalFib(benchmark::State& s) {
    runXtal(s, xtalFib);
}
void LuaFib(benchmark::State& s) {
    runLua(s, luaFib);
}
void XtalLoop(benchmark::State& s) {
    runXtal(s, xtalLoop);
}
void LuaLoop(benchmark::State& s) {
    runLua(s, luaLoop);
}
void XtalMethods(benchmark::State& s) {
    runXtal(s, xtalMethods);
}
void LuaMethods(benchmark::State& s) {
    runLua(s, luaMethods);
}

#define PEERS(name, xtalSrc, luaSrc)                                                               \
    void Xtal##name(benchmark::State& s) {                                                         \
        runXtal(s, xtalSrc);                                                                       \
    }                                                                                              \
    void Lua##name(benchmark::State& s) {                                                          \
        runLua(s, luaSrc);                                                                         \
    }                                                                                              \
    BENCHMARK(Xtal##name)->Unit(benchmark::kMillisecond);                                          \
    BENCHMARK(Lua##name)->Unit(benchmark::kMillisecond);

PEERS(FiberResume, xtalFiber, luaFiber)
PEERS(MapInsertLookup, xtalMap, luaMap)
PEERS(ArrayFillSum, xtalArray, luaArray)
PEERS(StringAppend, xtalAppend, luaAppend)
PEERS(ShortLivedCycles, xtalCycles, luaCycles)
PEERS(MapErase, xtalMapErase, luaMapErase)
PEERS(MapSeqInts, xtalMapSeq, luaMapSeq)
PEERS(MapGridKeys, xtalMapGrid, luaMapGrid)
PEERS(MapFloatKeys, xtalMapFloat, luaMapFloat)
PEERS(MapStringKeys, xtalMapString, luaMapString)
PEERS(MapAbsentKeys, xtalMapAbsent, luaMapAbsent)
PEERS(MapEraseStore, xtalMapEraseStore, luaMapEraseStore)
PEERS(Exceptions, xtalExceptions, luaExceptions)
PEERS(BitOps, xtalBitOps, luaBitOps)
PEERS(FloatMath, xtalFloatMath, luaFloatMath)
PEERS(StringKeyedMapOfMaps, xtalStatMaps, luaStatMaps)
PEERS(StringStateMachine, xtalStateMachine, luaStateMachine)
PEERS(InheritedMethodSubclasses, xtalSubclasses, luaSubclasses)
PEERS(BaseMethodChain, xtalBaseCalls, luaBaseCalls)
PEERS(SortObjects, xtalSortObjects, luaSortObjects)
PEERS(Particles, xtalParticles, luaParticles)
PEERS(AStarGrid, xtalAStar, luaAStar)
PEERS(PriorityQueue, xtalPriorityQueue, luaPriorityQueue)

// A call under a budget of 10^7 steps that does one costly thing over and over, timed until
// the budget stops it: each should take a small multiple of the plain loop's time.
std::string repeated(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
}

// The thread's user and system time and the pages it faulted in, per budget, beside the
// machine's load: page faults are system time, which the CPU time counts too.
class CallCost {
public:
    CallCost() { getrusage(RUSAGE_THREAD, &before_); }
    void report(benchmark::State& state) const {
        rusage after{};
        getrusage(RUSAGE_THREAD, &after);
        auto ms = [](const timeval& a, const timeval& b) {
            return 1e3 * static_cast<double>(b.tv_sec - a.tv_sec) +
                   1e-3 * static_cast<double>(b.tv_usec - a.tv_usec);
        };
        const auto per = benchmark::Counter::kAvgIterations;
        state.counters["user_ms"] = benchmark::Counter(ms(before_.ru_utime, after.ru_utime), per);
        state.counters["sys_ms"] = benchmark::Counter(ms(before_.ru_stime, after.ru_stime), per);
        state.counters["minflt"] = benchmark::Counter(
            static_cast<double>(after.ru_minflt - before_.ru_minflt), per);
        double load[1] = {0};
        if (getloadavg(load, 1) == 1) state.counters["load"] = load[0];
    }

private:
    rusage before_{};
};

void runBudget(benchmark::State& state, const std::string& setup, const std::string& work) {
    xtal::Environment env;
    env.setOutput([](std::string_view) {});
    xtal::Value code = env.compile(setup + " fun work(){ " + work + " }", "budget.xtal");
    if (code.isNull()) {
        state.SkipWithError(env.errors().front().text().c_str());
        return;
    }
    if (!env.run(code)) {
        state.SkipWithError(env.exceptionText().c_str());
        return;
    }
    xtal::Value fn = *env.findMember(code, "work");
    CallCost cost;
    for (auto _ : state) {
        env.vm().setStepLimit(10000000);
        if (env.call(fn, nullptr, 0) || env.exceptionCode() != "XRE1014") {
            state.SkipWithError("the budget did not stop the call");
            return;
        }
    }
    cost.report(state);
}

// The same through the game's host, with the title's context as c: calls of bound members.
void runHostBudget(benchmark::State& state, const std::string& setup, const std::string& work) {
    ArcBolt::Script::CScriptHost host;
    ArcBolt::Title::CTitleContext context;
    host.Env().setOutput([](std::string_view) {});
    xtal::Value code = host.Env().compile(setup + " fun work(c){ " + work + " }", "budget.xtal");
    if (code.isNull() || !host.Run(code, "budget.xtal")) {
        state.SkipWithError("the setup failed");
        return;
    }
    host.SetStepBudget(10000000);
    xtal::Value arg = host.Ref(&context);
    CallCost cost;
    for (auto _ : state) {
        host.Callback(code, "work", &arg, 1);
        if (!host.RanOut()) {
            state.SkipWithError("the budget did not stop the call");
            return;
        }
    }
    cost.report(state);
}

const std::string budgetTwin = "t: \"a\"; for(i: 0; i < 16; ++i){ t ~= t; } u: t ~ \"\";";

#define BUDGET(name, setup, work)                                                                  \
    void XtalBudget##name(benchmark::State& s) {                                                   \
        runBudget(s, setup, work);                                                                 \
    }                                                                                              \
    BENCHMARK(XtalBudget##name)->Unit(benchmark::kMillisecond);

BUDGET(PlainLoop, "", "while(true){ }")
BUDGET(StringEqual, budgetTwin, "while(true){ x: t == u; }")
BUDGET(LengthAfterAppend, budgetTwin, "s: t ~ \"\"; while(true){ s ~= \"b\"; n: s.length; }")
BUDGET(LookUpAfterAppend, budgetTwin, "m: [:]; s: t ~ \"\"; while(true){ s ~= \"b\"; x: m[s]; }")
BUDGET(ToF, "d: \"1\"; for(i: 0; i < 16; ++i){ d ~= d; }", "while(true){ n: d.to_f(); }")
BUDGET(SplitLongSeparator,
       "hay: \"a\"; for(i: 0; i < 12; ++i){ hay ~= hay; } sep: \"a\"; for(i: 0; i < 8; ++i){ "
       "sep ~= sep; } sep ~= \"b\";",
       "while(true){ hay.split(sep); }")
BUDGET(ToSAtTheCap, "big: \"a\"; for(i: 0; i < 23; ++i){ big ~= big; } pair: [big, big];",
       "while(true){ try { pair.to_s(); } catch(e){ } }")
BUDGET(MapToSFailingFirst,
       "class Bad{ to_s(){ throw \"no\"; } } wide: [:]; wide[0] = Bad(); "
       "for(i: 1; i < (1 << 20); ++i){ wide[i] = i; }",
       "while(true){ try { wide.to_s(); } catch(e){ } }")
BUDGET(FormatFailingAtItsEnd, "bad: %f\"" + std::string(1 << 16, 'x') + "%q\";",
       "while(true){ try { bad(); } catch(e){ } }")
BUDGET(ExceptionMessage, budgetTwin + " c: null; try { throw Exception(t); } catch(e){ c = e; }",
       "while(true){ x: c.message; }")
BUDGET(DeepFiberResume,
       "fun down(n){ if(n == 0){ while(true){ yield 1; } } return down(n - 1); } "
       "deep: fiber{ down(9000); }; deep();",
       "while(true){ deep(); }")
BUDGET(
    ThrowAtopADeepStack,
    "fun spin(n){ if(n == 0){ while(true){ try { throw 1; } catch(e){ } } } return spin(n - 1); }",
    "spin(9000);")
BUDGET(RethrowThroughDeepStack,
       "fun chain(n){ if(n == 0){ throw 1; } try { chain(n - 1); } catch(e){ throw e; } }",
       "while(true){ try { chain(9000); } catch(e){ } }")
BUDGET(StraightLineFunction, "fun flat(){ x: 0; " + repeated("x = x + 1; ", 150000) + "}",
       "while(true){ flat(); }")
BUDGET(ManyNamedArguments,
       [] {
           std::string p;
           for (int i = 0; i < 20000; ++i) p += (i ? ", p" : "p") + std::to_string(i);
           return "fun many(" + p + "){ return 0; }";
       }(),
       [] {
           std::string p;
           for (int i = 0; i < 20000; ++i) p += (i ? ", p" : "p") + std::to_string(i) + ": 1";
           return "while(true){ many(" + p + "); }";
       }())
BUDGET(ClassOfManyBases,
       [] {
           std::string s = "class B0{ }";
           for (int i = 1; i < 999; ++i)
               s += " class B" + std::to_string(i) + "(B" + std::to_string(i - 1) + "){ }";
           return s;
       }(),
       "while(true){ class C(" + repeated("B998, ", 999) + "B998){ } }")
// Built-in errors caught each turn: an undefined name of 60,000 bytes, a missing member of a
// 1 MiB string and of an instance of a class of 3,000 methods, a division by zero.
BUDGET(CaughtLongUndefinedName, "",
       "while(true){ try { x: " + std::string(60000, 'n') + "; } catch(e){ } }")
BUDGET(CaughtMissingMemberOfAMegabyte, "mb: \"n\"; for(i: 0; i < 20; ++i){ mb ~= mb; }",
       "while(true){ try { x: mb.nothing; } catch(e){ } }")
BUDGET(CaughtMissingMemberOfABigClass,
       [] {
           std::string s = "class Big{ ";
           for (int i = 0; i < 3000; ++i) s += "m" + std::to_string(i) + "(){ } ";
           return s + "} big: Big();";
       }(),
       "while(true){ try { big.nothing(); } catch(e){ } }")
BUDGET(CaughtDivisionByZero, "zero: 0;", "while(true){ try { x: 1 / zero; } catch(e){ } }")
// Built-ins that take fresh memory or walk much for each step they pay.
const std::string budgetBigMap = "big: [:]; for(i: 0; i < 200000; ++i){ big[i] = i; }";
BUDGET(FormatWideDirectivesFailing, "bad: %f\"" + repeated("%999d", 16000) + "%q\";",
       "while(true){ try { bad(); } catch(e){ } }")
BUDGET(FormatLongArgumentsFailing,
       "mb: \"a\"; for(i: 0; i < 20; ++i){ mb ~= mb; } bad: %f\"" + repeated("%s", 15) +
           "%q\";",
       "while(true){ try { bad(" + repeated("mb, ", 14) + "mb); } catch(e){ } }")
BUDGET(KeysOfABigMap, budgetBigMap, "while(true){ big.keys(); }")
BUDGET(CloneOfABigMap, budgetBigMap, "while(true){ big.clone(); }")
BUDGET(ToSOfABigMap, budgetBigMap, "while(true){ big.to_s(); }")
// Built-ins and constructors that make one small object a call.
BUDGET(SliceOfOne, "a: [1];", "while(true){ x: a.slice(0, 1); }")
BUDGET(CloneOfASmallArray, "a: [1];", "while(true){ x: a.clone(); }")
BUDGET(CloneOfASmallMap, "m: [1: 1];", "while(true){ x: m.clone(); }")
BUDGET(KeysOfASmallMap, "m: [1: 1];", "while(true){ x: m.keys(); }")
BUDGET(NewArrayAndMap, "", "while(true){ x: Array(); y: Map(); }")
BUDGET(CatOfShortStrings, "s: \"a\";", "while(true){ x: s.cat(\"b\"); }")
BUDGET(ToSOfAnInt, "n: 12345;", "while(true){ x: n.to_s(); }")
BUDGET(CodeOfACaughtException, "c: null; try { throw Exception(\"x\"); } catch(e){ c = e; }",
       "while(true){ x: c.code; }")
BUDGET(ToSOfMegabyteKeys,
       "mb: \"a\"; for(i: 0; i < 20; ++i){ mb ~= mb; } "
       "huge: [:]; for(i: 0; i < 7; ++i){ huge[i ~ mb] = mb; }",
       "while(true){ try { huge.to_s(); } catch(e){ } }")
BUDGET(ResizeUpAndDown, "a: [];", "while(true){ a.resize(1000000); a.resize(0); }")
BUDGET(PackWithWalksOpen,
       "m: [0: 1]; n: 0; fs: []; "
       "for(i: 0; i < 20000; ++i){ f: fiber{ m{ |k, v| yield k; } }; f(); fs.push_back(f); }",
       "while(true){ m.erase(n); n += 1; m[n] = 1; }")
// Keys that share a bucket: grid keys, keys folding into bucket 0 of the index as it was
// (hi * 8192 + hi), and keys chosen against the hash as it is, each looked up absent. A walk
// of a chain pays for its length.
const std::string budgetGrid =
    "grid: [:]; for(x: 0; x < 128; ++x){ for(y: 0; y < 256; ++y){ grid[x * 65536 + y] = 1; } }";
BUDGET(GridKeyLookUps, budgetGrid, "i: 0; while(true){ v: grid[(i & 127) * 65536 + 255]; ++i; }")
BUDGET(FoldedKeysAbsent,
       "m: [:]; for(hi: 0; hi < 2048; ++hi){ m[hi * 8192 + hi] = 1; } "
       "for(i: 1; i < 100; ++i){ m[-i] = 1; } k: 2048 * 8193;",
       "while(true){ v: m[k]; }")
// 2048 int keys, and an absent one, in one bucket of an 8192-bucket index.
std::string chosenKeys() {
    std::string s = "m: [:]; for(i: 1; i < 100; ++i){ m[-i] = 1; } [";
    int found = 0;
    std::int32_t absent = 0;
    for (std::int32_t k = 1; found <= 2048; ++k) {
        if (xtal::Map::bucketOf(xtal::Value::integer(k), 13) != 0) continue;
        if (found++ == 2048) absent = k;
        else s += std::to_string(k) + ", ";
    }
    return s + "0]{ |key| m[key] = 1; } k: " + std::to_string(absent) + ";";
}
BUDGET(ChosenKeysAbsent, chosenKeys(), "while(true){ v: m[k]; }")
// 512 strings of 1,184 bytes with one hash (the standard library's 64-bit multiply-and-mix,
// which 16-byte pieces mixed to differ in the top bit alone end the same way), and an absent
// one: each look-up compares the text of every entry in full.
std::string oneHashKeys() {
    const std::uint64_t mul = 0xc6a4a7935bd1e995ull;
    std::uint64_t inv = mul;
    for (int i = 0; i < 6; ++i) inv *= 2 - mul * inv;
    auto mix = [](std::uint64_t v) { return v ^ (v >> 47); };
    auto unmixed = [&](std::uint64_t d) { return mix(d * inv) * inv; };
    auto literal = [](std::uint64_t w) {
        std::string s;
        char hex[8];
        for (int i = 0; i < 8; ++i) {
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>((w >> (8 * i)) & 255));
            s += hex;
        }
        return s;
    };
    const std::uint64_t a = 0x6867666564636261ull, b = 0x706f6e6d6c6b6a69ull;
    const std::uint64_t top = std::uint64_t(1) << 63;
    const std::string twin = literal(unmixed(mix(a * mul) * mul ^ top)) +
                             literal(unmixed(mix(b * mul) * mul ^ top));
    return "p: [\"" + literal(a) + literal(b) + "\", \"" + twin + "\"]; " +
           "fun key(i){ t: \"x\"; for(j: 0; j < 10; ++j){ t ~= t; } "
           "for(bit: 0; bit < 10; ++bit){ t ~= p[(i >> bit) & 1]; } return t; } "
           "m: [:]; for(i: 0; i < 1024; i += 2){ m[key(i)] = 1; } k: key(1);";
}
BUDGET(OneHashKeysAbsent, oneHashKeys(), "while(true){ v: m[k]; }")
// A Float near 2^30 in a map of Ints there: looked for under the 128 Ints that round to it.
BUDGET(WideFloatAbsent,
       "m: [:]; for(i: 0; i < 1000; ++i){ m[1073741825 + i * 1024] = 1; } f: 1073742848.0;",
       "while(true){ v: m[f]; }")
// Built-ins that make an object for each piece: a 1 MiB string's characters, and 2^17 pieces
// of a 1 MiB split.
const std::string budgetMegabyte = "mb: \"abcdefg,\"; for(i: 0; i < 17; ++i){ mb ~= mb; }";
BUDGET(EachOfAMegabyte, budgetMegabyte, "while(true){ mb.each(); }")
BUDGET(SplitOfAMegabyte, budgetMegabyte, "while(true){ mb.split(\",\"); }")
// A format called with 20,000 named arguments: a Map of their names is made for each call.
BUDGET(NamedArgumentsToAFormat, "form: %f\"%(p0)s\";", [] {
    std::string p;
    for (int i = 0; i < 20000; ++i) p += (i ? ", p" : "p") + std::to_string(i) + ": 1";
    return "while(true){ form(" + p + "); }";
}())

// Objects an instruction makes: literals, fibers, closures and the cells they capture.
const std::string budgetCells = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "a" + std::to_string(i) + ": " + std::to_string(i) + "; ";
    return s;
}();
std::string sumOf(int n) {
    std::string s = "a0";
    for (int i = 1; i < n; ++i) s += " + a" + std::to_string(i);
    return s;
}
BUDGET(EightMapsInAnArray, "", "x: 0; while(true){ x = [[:], [:], [:], [:], [:], [:], [:], [:]]; }")
BUDGET(EmptyArrays, "", "x: 0; while(true){ x = []; }")
BUDGET(NestedArrays, "", "x: 0; while(true){ x = [[[[[[[[1]]]]]]]]; }")
BUDGET(MapOf17Entries, "", [] {
    std::string m;
    for (int i = 0; i < 17; ++i)
        m += (i ? ", " : "") + std::to_string(i) + ": " + std::to_string(i);
    return "x: 0; while(true){ x = [" + m + "]; }";
}())
BUDGET(FiberEachTurn, "", "x: 0; while(true){ x = fiber{ yield 1; }; }")
BUDGET(ClosureOver10Cells, "",
       budgetCells + "x: 0; while(true){ x = fun(){ return " + sumOf(10) + "; }; }")
BUDGET(ClosureOver200Cells, "",
       budgetCells + "x: 0; while(true){ x = fun(){ return " + sumOf(200) + "; }; }")
BUDGET(CellsEachTurn, "", "x: 0; while(true){ " + budgetCells.substr(0, budgetCells.find("a10:")) +
                              "x = fun(){ return " + sumOf(10) + "; }; }")
BUDGET(ShortConcatenation, "a: \"abcd\"; b: \"efgh\";", "x: 0; while(true){ x = a ~ b; }")
BUDGET(InstanceEachTurn, "class P{ }", "x: 0; while(true){ x = P(); }")
BUDGET(ArraysKeptThenDropped, "",
       "while(true){ a: []; for(i: 0; i < 300000; ++i){ a.push_back([]); } }")
// A 1 MiB string passed to natives each turn: a bound member's String argument, and the file
// name of compileWithCFile.
const std::string budgetMegabyteName = "mb: \"n\"; for(i: 0; i < 20; ++i){ mb ~= mb; }";
void XtalBudgetMegabyteArgument(benchmark::State& s) {
    runHostBudget(s, budgetMegabyteName, "while(true){ c.IsSePlay(mb); }");
}
BENCHMARK(XtalBudgetMegabyteArgument)->Unit(benchmark::kMillisecond);
void XtalBudgetMegabyteFileName(benchmark::State& s) {
    runHostBudget(s, budgetMegabyteName, "while(true){ compileWithCFile(mb, false); }");
}
BENCHMARK(XtalBudgetMegabyteFileName)->Unit(benchmark::kMillisecond);
// A 4 MiB line printed each turn: the budget pays for every piece written.
void XtalBudgetPrintFourMegabytes(benchmark::State& s) {
    runHostBudget(s, "big: \"p\"; for(i: 0; i < 22; ++i){ big ~= big; }",
                  "while(true){ println(big); }");
}
BENCHMARK(XtalBudgetPrintFourMegabytes)->Unit(benchmark::kMillisecond);

// Script files compiled each turn through compileWithCFile, in a folder of their own: the
// demo's stage library; 1 MiB whose first byte does not read; 3,000 functions (130 KB), the
// same failing at its last line, and 30,000 (1.4 MB, stopped inside); one function of 2^14
// statements; 2^14 empty function literals; 2^16 statements `x;`; a function of 6,000 locals
// each reading the first; a class of 3,000 methods each naming a name.
// The file written with bytes in a fresh folder, as a string literal of the script.
class ScriptFiles : public CTempDir {
public:
    std::string write(const std::string& name, const std::string& bytes) const {
        return "\"" + Write(name, bytes) + "\"";
    }
};

std::string manyFunctions(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "fun f" + std::to_string(i) + "(a, b){ x: a + b * " + std::to_string(i) +
             "; return x; }\n";
    return s;
}

#define COMPILE(name, bytes)                                                                       \
    void XtalBudgetCompile##name(benchmark::State& s) {                                            \
        ScriptFiles files;                                                                         \
        runHostBudget(s, "f: " + files.write("file.xtal", bytes) + ";",                            \
                      "while(true){ compileWithCFile(f, false); }");                               \
    }                                                                                              \
    BENCHMARK(XtalBudgetCompile##name)->Unit(benchmark::kMillisecond);

COMPILE(DemoLibrary, [] {
    std::ifstream in(TestSupport::SourceDir() + "/data/data1/script/stage_lib.xtal",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}())
COMPILE(BadFirstByte, "\x01" + manyFunctions(25000).substr(0, 1 << 20))
COMPILE(ThousandsOfFunctions, manyFunctions(3000))
COMPILE(ThousandsFailingLate, manyFunctions(3000) + "fun (;\n")
COMPILE(ThirtyThousandFunctions, manyFunctions(30000))
COMPILE(LongFunction, "fun long(){ x: 0;\n" + repeated("x = x + 1;\n", 1 << 14) + "}\n")
COMPILE(EmptyFunctions, repeated("fun(){};", 1 << 14))
COMPILE(DenseStatements, "fun d(){ x: 0;\n" + repeated("x;", 1 << 16) + "}\n")
COMPILE(ManyLocals, [] {
    std::string s = "fun f(){ x: 0;\n";
    for (int i = 0; i < 6000; ++i) s += "a" + std::to_string(i) + ": x;\n";
    return s + "}\n";
}())
COMPILE(ManyMembers, [] {
    std::string s = "class C{\n";
    for (int i = 0; i < 3000; ++i) s += "m" + std::to_string(i) + "(){ return y; }\n";
    return s + "}\n";
}())

BENCHMARK(XtalFib)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaFib)->Unit(benchmark::kMillisecond);
BENCHMARK(XtalLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(XtalMethods)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaMethods)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
