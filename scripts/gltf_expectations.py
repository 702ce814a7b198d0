#!/usr/bin/env python3
"""What a glTF client must show for an asset made by `tervalo convert`, from the programs' side.

usage: gltf_expectations.py TERVALO WORKDIR ASSET INPUT... > expectations.json

Asks `tervalo` itself: the motion table (`motions`) or the viewer's header (`inspect --json`)
for each animation's frame range and speed, and `tervalo pose --json` for three played frames of
each animation (the loop's first, middle and last frame): every object's world position and
every mesh vertex, in Blender's axes (x, -z, y of glTF; x, z, y of the programs).
"""
import json
import os
import subprocess
import sys


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def loop(tool, first, last):
    """The frames the program's clock shows in its steady loop (see PlayedLoop)."""
    frames, seen, frame = [], set(), float(first)
    while frame not in seen and len(frames) < 65536:
        seen.add(frame)
        frames.append(frame)
        frame += 1.0
        if tool:
            if not frame < last:
                frame = float(first)
        elif frame >= last:
            frame = frame - last + first
    if frame in seen:
        frames = frames[frames.index(frame):]
    return frames


def blender_axes(p):
    return [p[0], p[2], p[1]]


def main():
    tervalo, work, asset, inputs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    scale = 1.0
    if "--scale" in inputs:
        i = inputs.index("--scale")
        scale = float(inputs[i + 1])
        inputs = inputs[:i] + inputs[i + 2:]
    tool = inputs[0].lower().endswith(".tce") and open(inputs[0], "rb").read(132)[128:132] == \
        bytes.fromhex("66660640")
    dumps = os.path.join(work, "dumps")
    os.makedirs(dumps, exist_ok=True)
    animations = []
    if tool:
        table = run([tervalo, "motions", *inputs, "--dump-dir", dumps])
        for line in table.splitlines():
            index, name, start, end, _, _, speed = line.split("\t")
            animations.append({"name": name, "motion": int(index), "first": int(start),
                               "last": int(end), "speed": int(speed)})
    else:
        header_file = inputs[-1]
        info = json.loads(run([tervalo, "inspect", "--json", header_file]))
        header = info.get("header", info)
        keyed = True
        if header_file == inputs[0] and info.get("format") == "TCE":
            keyed = False  # a revision-1 character alone carries no keys
        if info.get("format") == "ASE":
            keyed = info.get("positionKeyCount", 0) + info.get("rotationKeyCount", 0) > 0
        if keyed:
            animations.append({"name": os.path.basename(header_file), "motion": None,
                               "first": header["firstFrame"], "last": header["lastFrame"],
                               "speed": header["frameSpeed"]})
    checks = []
    objects = None
    height = None
    for a in animations:
        frames = loop(tool, a["first"], a["last"])
        a["loopFrames"] = len(frames)
        a["frameRange"] = [0, len(frames) * a["speed"]]
        a["checks"] = []
        for k in sorted({0, len(frames) // 2, len(frames) - 1}):
            args = [tervalo, "pose", "--frame", repr(frames[k]), "--json"]
            if tool:
                args += ["--tool", "--motion", str(a["motion"]), "--dump-dir", dumps]
            posed = json.loads(run(args + inputs))
            joints, meshes = {}, {}
            for o in posed["objects"]:
                w = o["currentWorld"]
                joints[o["name"]] = blender_axes([w[12] * scale, w[13] * scale, w[14] * scale])
                if o["deformedVertices"]:
                    meshes[o["name"]] = [blender_axes([v[0] * scale, v[1] * scale, v[2] * scale])
                                         for v in o["deformedVertices"]]
            a["checks"].append({"frame": frames[k], "time": k * a["speed"], "joints": joints,
                                "meshes": meshes})
            objects = len(posed["objects"])
    if objects is None:
        posed = json.loads(run([tervalo, "pose", "--frame", "0", "--json"] +
                               (["--tool", "--dump-dir", dumps] if tool else []) + inputs))
        objects = len(posed["objects"])
    # The height the tolerance is taken of: the bind mesh, else the joints.
    info = json.loads(run([tervalo, "pose", "--frame", "0", "--json"] +
                          (["--tool", "--dump-dir", dumps] if tool else []) + inputs))
    ys = [v[1] for o in info["objects"] for v in o["deformedVertices"]] or \
        [o["currentWorld"][13] for o in info["objects"]]
    height = (max(ys) - min(ys)) * scale if ys else scale
    json.dump({"asset": asset, "joints": objects, "height": height or scale,
               "animations": animations}, sys.stdout)


if __name__ == "__main__":
    main()
