"""Imports glTF assets with Blender's own importer and checks them against the programs' poses.

Run by scripts/check-gltf:
  blender -b --factory-startup --python gltf_blender_check.py -- check EXPECTATIONS.json...
  blender -b --factory-startup --python gltf_blender_check.py -- picture ASSET.glb OUT.png ANIM TIME

check: for each asset (see gltf_expectations.py) the armature's bone count, the action of every
animation with its frame range, and at three frames of each the evaluated mesh vertices and the
bone heads against `tervalo pose`, within 1e-3 of the character's height. The scene runs at 1000
frames a second, so a Blender frame is a millisecond of the programs' clocks.
Exit status 0 when every check passes, 1 otherwise.
"""
import builtins
import json
import sys

import numpy

# Debian's Blender 3.4 with Debian's numpy 1.24: the glTF importer still uses numpy.bool.
if "bool" not in numpy.__dict__:
    numpy.bool = bool
# Python 3.11 refuses the mode 'rU' the BVH importer opens files with.
_open = builtins.open


def _open_without_u(file, mode="r", *args, **kwargs):
    if isinstance(mode, str) and "U" in mode:
        mode = mode.replace("U", "") or "r"
    return _open(file, mode, *args, **kwargs)


builtins.open = _open_without_u

import bpy  # noqa: E402
from mathutils import Vector, kdtree  # noqa: E402

FPS = 1000


def import_asset(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.render.fps = FPS
    scene.render.fps_base = 1.0
    bpy.ops.import_scene.gltf(filepath=path)
    return scene


def armature_of(scene):
    armatures = [o for o in scene.objects if o.type == "ARMATURE"]
    return armatures[0] if armatures else None


def action_for(name):
    for a in bpy.data.actions:
        if a.name == name or a.name.startswith(name + "_") or a.name.startswith(name + "."):
            return a
    return None


def play(scene, armature, action, time):
    for o in scene.objects:
        if o.animation_data:
            for track in o.animation_data.nla_tracks:
                track.mute = True
            o.animation_data.action = None
    if armature.animation_data is None:
        armature.animation_data_create()
    armature.animation_data.action = action
    scene.frame_set(int(round(time)))
    return bpy.context.evaluated_depsgraph_get()


def largest_gap(expected, actual):
    """Both ways nearest distance between two point sets."""
    if not expected or not actual:
        return 0.0 if not expected and not actual else float("inf")
    worst = 0.0
    for a, b in ((expected, actual), (actual, expected)):
        tree = kdtree.KDTree(len(b))
        for i, p in enumerate(b):
            tree.insert(p, i)
        tree.balance()
        for p in a:
            worst = max(worst, tree.find(p)[2])
    return worst


def check(expectations):
    e = json.load(open(expectations))
    asset = e["asset"]
    scene = import_asset(asset)
    armature = armature_of(scene)
    failures = []
    bones = len(armature.data.bones) if armature else 0
    if bones != e["joints"]:
        failures.append(f"{bones} bones, expected {e['joints']}")
    tolerance = 1e-3 * e["height"]
    worst = 0.0
    for a in e["animations"]:
        action = action_for(a["name"])
        if action is None:
            failures.append(f"no action {a['name']} among {[x.name for x in bpy.data.actions]}")
            continue
        got = [round(x) for x in action.frame_range]
        if got != a["frameRange"]:
            failures.append(f"{a['name']}: frames {got}, expected {a['frameRange']}")
        for c in a["checks"]:
            depsgraph = play(scene, armature, action, c["time"])
            gap = 0.0
            for name, vertices in c["meshes"].items():
                objects = [o for o in scene.objects if o.type == "MESH" and
                           (o.name == name or o.data.name == name)]
                if not objects:
                    failures.append(f"no mesh {name}")
                    continue
                evaluated = objects[0].evaluated_get(depsgraph)
                mesh = evaluated.to_mesh()
                actual = [evaluated.matrix_world @ v.co for v in mesh.vertices]
                evaluated.to_mesh_clear()
                gap = max(gap, largest_gap([Vector(v) for v in vertices], actual))
            if armature:
                for name, head in c["joints"].items():
                    bone = armature.pose.bones.get(name)
                    if bone is None:
                        failures.append(f"no bone {name}")
                        continue
                    at = armature.matrix_world @ bone.head
                    gap = max(gap, (at - Vector(head)).length)
            worst = max(worst, gap)
            if gap > tolerance:
                failures.append(f"{a['name']} frame {c['frame']}: off by {gap:.3g} "
                                f"(tolerance {tolerance:.3g})")
    names = ", ".join(f"{a['name']} {a['frameRange'][0]}-{a['frameRange'][1]} ms"
                      for a in e["animations"]) or "no animation"
    status = "ok" if not failures else "FAILED"
    print(f"blender: {asset}: {status}: {bones} bones; {names}; largest distance {worst:.3g} "
          f"of height {e['height']:.3g}")
    for f in failures:
        print(f"  {f}")
    return not failures


def picture(asset, out, animation, time):
    scene = import_asset(asset)
    armature = armature_of(scene)
    action = action_for(animation)
    if armature and action:
        play(scene, armature, action, float(time))
    meshes = [o for o in scene.objects if o.type == "MESH"]
    depsgraph = bpy.context.evaluated_depsgraph_get()
    points = []
    for o in meshes:
        evaluated = o.evaluated_get(depsgraph)
        points += [evaluated.matrix_world @ v.co for v in evaluated.to_mesh().vertices]
        evaluated.to_mesh_clear()
    low = Vector([min(p[i] for p in points) for i in range(3)])
    high = Vector([max(p[i] for p in points) for i in range(3)])
    centre, size = (low + high) / 2, max(high - low)
    # glTF's +z front is Blender's -y: the camera stands in front, a little to the side, above.
    camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
    scene.collection.objects.link(camera)
    camera.location = centre + Vector((0.7, -2.0, 0.35)) * size
    camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
    camera.data.lens = 60
    scene.camera = camera
    scene.world = bpy.data.worlds.new("world")
    scene.world.color = (0.55, 0.6, 0.68)
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.shading.light = "STUDIO"
    scene.display.shading.color_type = "TEXTURE"
    scene.display.shading.show_shadows = True
    scene.render.resolution_x = 480
    scene.render.resolution_y = 480
    scene.render.film_transparent = False
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.compression = 100
    scene.render.filepath = out
    bpy.ops.render.render(write_still=True)
    print(f"blender: {out}: {asset} at {animation} {time} ms")
    return True


def main():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    ok = True
    if args and args[0] == "check":
        for e in args[1:]:
            ok = check(e) and ok
    elif args and args[0] == "picture":
        ok = picture(*args[1:5])
    else:
        print(__doc__)
        ok = False
    sys.exit(0 if ok else 1)


main()
