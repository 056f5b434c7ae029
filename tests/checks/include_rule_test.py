#!/usr/bin/env python3
"""scripts/check-includes on small trees: a tree that keeps the rule passes, and each tree that
breaks it by one include fails, naming that include under its rule."""

import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-includes"

# A tree that keeps the rule: each file with what it includes.
CLEAN = {
    "src/engine/core/Node.h": ["<vector>"],
    "src/engine/core/Node.cpp": ["engine/core/Node.h"],
    "src/engine/assets/Assets.h": ["engine/core/Node.h"],
    "src/engine/sceneloading/SceneManager.cpp": ["engine/assets/Assets.h"],
    "src/engine/physics/Collider.cpp": ["engine/assets/Assets.h", "engine/physics/private/Internal.h", "<btBulletDynamicsCommon.h>"],
    "src/engine/physics/private/Internal.h": ["engine/core/Node.h"],
    "src/engine/render/RenderWorld.h": ["engine/core/Node.h"],
    "src/engine/widgets/Text.cpp": ["engine/render/RenderWorld.h"],
    "src/engine/draw/Renderer.cpp": ["engine/widgets/Text.h", "engine/draw/private/MeshPass.h", "<epoxy/gl.h>"],
    "src/engine/draw/private/MeshPass.h": ["engine/render/RenderWorld.h"],
    "src/engine/run/Engine.cpp": ["engine/draw/Renderer.h", "engine/physics/Collider.h"],
    "src/match/Game.cpp": ["engine/run/Engine.h", "engine/physics/Collider.h", "scene/Match.h"],
    "src/car/Car.cpp": ["match/Game.h", "engine/render/RenderWorld.h"],
    "tools/gen/main.cpp": ["engine/render/RenderWorld.h"],
}

# Each break: the file, the include it adds, and the words of the rule it breaks.
BREAKS = [
    ("src/match/Game.cpp", "SDL.h", "game code includes SDL, GL or Bullet"),
    ("tools/gen/main.cpp", "btBulletDynamicsCommon.h", "game code includes SDL, GL or Bullet"),
    ("src/match/Game.cpp", "engine/draw/private/MeshPass.h", "game code includes a private engine header"),
    ("tools/gen/main.cpp", "engine/physics/private/Internal.h", "game code includes a private engine header"),
    ("src/engine/render/RenderWorld.cpp", "btBulletDynamicsCommon.h", "an engine folder includes Bullet"),
    ("src/engine/platform/Engine.cpp", "engine/physics/private/Internal.h",
     "an engine folder includes a private header of physics"),
    ("src/engine/draw/Renderer.h", "engine/draw/private/MeshPass.h", "a public engine header includes a private one"),
    ("src/engine/render/RenderWorld.cpp", "match/Game.h", "the engine includes game code"),
    ("src/car/Car.cpp", "scene/Match.h", "cars, pages and the page manager include a scene controller"),
    ("src/engine/core/Node.cpp", "engine/run/Engine.h", "an engine folder includes a folder above it (core is below run)"),
    ("src/engine/physics/Collider.cpp", "engine/render/RenderWorld.h",
     "an engine folder includes a folder above it (physics is below render)"),
    ("src/engine/assets/Assets.cpp", "engine/sceneloading/SceneManager.h",
     "two engine folders include each other (assets and sceneloading)"),
    ("src/engine/physics/World.cpp", "engine/audio/Audio.h", None),  # same layer, one way: allowed
    ("src/engine/audio/Audio.cpp", "engine/physics/World.h", None),
    ("src/engine/newfolder/Thing.cpp", "engine/core/Node.h", "an engine folder that has no layer"),
    ("src/match/Game.cpp", "../car/Car.h", "an include climbs out with ../"),
]


def write_tree(root, files):
    for rel, included in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        lines = [f"#include {i}" if i.startswith("<") else f'#include "{i}"' for i in included]
        path.write_text("\n".join(lines) + "\n")


def run_check(files):
    with tempfile.TemporaryDirectory() as tmp:
        write_tree(pathlib.Path(tmp), files)
        done = subprocess.run([sys.executable, str(CHECK), tmp], capture_output=True, text=True)
        return done.returncode, done.stderr


def main():
    failures = []
    code, err = run_check(CLEAN)
    if code != 0:
        failures.append(f"the clean tree fails:\n{err}")
    # Two folders of one layer may include each other one way; both ways is the cycle.
    one_way_pairs = [b for b in BREAKS if b[2] is None]
    for rel, included, rule in BREAKS:
        files = {k: list(v) for k, v in CLEAN.items()}
        files.setdefault(rel, []).append(included)
        code, err = run_check(files)
        if rule is None:
            if code != 0:
                failures.append(f"{rel} including {included} is allowed, yet the check fails:\n{err}")
            continue
        if code == 0 or rule not in err or included not in err:
            failures.append(f"{rel} including {included} should fail as '{rule}'; got {code}:\n{err}")
    files = {k: list(v) for k, v in CLEAN.items()}
    for rel, included, _ in one_way_pairs:
        files.setdefault(rel, []).append(included)
    code, err = run_check(files)
    if code == 0 or "two engine folders include each other (audio and physics)" not in err:
        failures.append(f"physics and audio including each other should fail; got {code}:\n{err}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
