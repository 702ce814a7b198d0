#!/usr/bin/env python3
"""Writes the deliberately damaged files of docs/robustness.md into tests/data/regress/<reader>/.

Each file is a sound fixture (the demo character, walk, CHS save and ASE rig, or a fuzz seed)
with one thing broken, named after what is broken. Run from anywhere: python3 fuzz/make_damaged_files.py
"""
import os
import re
import struct

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = root + '/tests/data/regress'
def rd(p): return open(p,'rb').read()
def put(reader,name,data):
    os.makedirs(f'{out}/{reader}',exist_ok=True)
    open(f'{out}/{reader}/{name}','wb').write(data)

# --- TCE walking: returns list of dict of field offsets per object
def walk_tce(b):
    rev1 = struct.unpack_from('<i',b,0)[0]==1
    off = 20 if rev1 else 256
    n = struct.unpack_from('<i',b,off)[0]; off+=4
    objs=[]
    for i in range(n):
        o={'start':off}
        o['id']=off; off+=4
        l=struct.unpack_from('<i',b,off)[0]; o['nameLen']=off; name=b[off+4:off+4+l]; off+=4+l
        o['parentId']=off; off+=4
        l=struct.unpack_from('<i',b,off)[0]; off+=4+l
        o['matrix']=off; off+=64
        if rev1: off+=68
        l=struct.unpack_from('<i',b,off)[0]; o['texLen']=off; off+=4+l
        bip=name.startswith(b'Bip')
        if not bip:
            vc=struct.unpack_from('<i',b,off)[0]; o['vertexCount']=off; off+=4+32*vc
            ic=struct.unpack_from('<i',b,off)[0]; o['indexCount']=off; o['indices']=off+4; off+=4+2*ic
        if (not bip) or rev1:
            wc=struct.unpack_from('<i',b,off)[0]; o['weightCount']=off; off+=4
            for m in range(wc):
                pc=struct.unpack_from('<i',b,off)[0]
                if m==0: o['pair0']=off+4
                off+=4+8*pc
        o['name']=name; o['end']=off
        objs.append(o)
    return rev1,objs,off

def setint(b,off,v,fmt='<i'):
    b=bytearray(b); struct.pack_into(fmt,b,off,v); return bytes(b)

hero=rd(root+'/tests/data/demo/hero.tce')
r1,objs,end=walk_tce(hero)
body=[o for o in objs if o['name']==b'Body'][0]
put('tce','wrong_index.tce',setint(hero,body['indices']+2*5,8,'<H'))       # index 5 names vertex 8 of 8
put('tce','negative_vertex_count.tce',setint(hero,body['vertexCount'],-1))
put('tce','index_count_beyond_data.tce',setint(hero,body['indexCount'],1000002))
put('tce','cut_off.tce',hero[:len(hero)//2])
put('tce','later_parent.tce',setint(hero,objs[1]['parentId'],3))
put('tce','bone_beyond_objects.tce',setint(hero,body['pair0']+4,9,'<H'))
put('tce','name_of_260_bytes.tce',setint(hero,objs[0]['nameLen'],260))
put('tce','object_count_beyond_data.tce',setint(hero,256,0x7fffffff))
hero1=rd(root+'/fuzz/corpus/tce/hero1.tce')
r1,objs1,_=walk_tce(hero1)
body1=[o for o in objs1 if o['name']==b'Body'][0]
put('tce','rev1_weight_count_wrong.tce',setint(hero1,body1['weightCount'],3))
put('tce','rev1_cut_in_header.tce',hero1[:14])

# --- TAE walking (2.1 and 1)
def walk_tae(b):
    v1 = struct.unpack_from('<i',b,0)[0]==1
    off = 20 if v1 else 256
    n=struct.unpack_from('<i',b,off)[0]; off+=4
    objs=[]
    for i in range(n):
        o={'start':off}; off+=4
        l=struct.unpack_from('<i',b,off)[0]; o['nameLen']=off; o['name']=b[off+4:off+4+l]; off+=4+l
        o['parentId']=off; off+=4
        l=struct.unpack_from('<i',b,off)[0]; off+=4+l
        off+=64
        if v1: off+=68
        pc=struct.unpack_from('<i',b,off)[0]; o['posCount']=off; o['posKeys']=off+4; off+=4+32*pc
        rc=struct.unpack_from('<i',b,off)[0]; o['rotCount']=off; off+=4+32*rc
        o['end']=off; objs.append(o)
    return objs
walk=rd(root+'/tests/data/demo/walk.tae')
t=walk_tae(walk)
put('tae','negative_key_count.tae',setint(walk,t[1]['posCount'],-3))
put('tae','key_count_beyond_data.tae',setint(walk,t[1]['rotCount'],200))
# 257 position keys really present: splice in keys
b=bytearray(walk); o=t[0]
keys=walk[o['posKeys']:o['posKeys']+32]*257
b=b[:o['posCount']]+struct.pack('<i',257)+keys+b[o['posKeys']+3*32:]
put('tae','track_of_257_keys.tae',bytes(b))
put('tae','cut_off.tae',walk[:len(walk)*2//3])
put('tae','later_parent.tae',setint(walk,t[1]['parentId'],2))
b=bytearray(walk); i=walk.find(b'Bip01 Head'); b[i+6:i+10]=b'Tail'
put('tae','unknown_bone.tae',bytes(b))
put('tae','frame_range_at_int32_limits.tae',setint(setint(walk,132,0x7fffffff),136,0x7fffffff))
walk1=rd(root+'/fuzz/corpus/tae/hero1.tae')
t1=walk_tae(walk1)
put('tae','v1_cut_off.tae',walk1[:300])
b=bytearray(walk1); i=walk1.find(b'Bip01 Spine'); b[i:i+5]=b'Bop01'
put('tae','v1_unknown_bone.tae',bytes(b))

# --- CHS
def walk_chs(b):
    off=20; n=struct.unpack_from('<i',b,off)[0]; off+=4
    objs=[]
    for i in range(n):
        o={}; off+=4
        l=struct.unpack_from('<i',b,off)[0]; o['name']=b[off+4:off+4+l]; off+=4+l
        o['parentId']=off; off+=4
        l=struct.unpack_from('<i',b,off)[0]; off+=4+l
        off+=64+64+68
        l=struct.unpack_from('<i',b,off)[0]; off+=4+l
        if not o['name'].startswith(b'Bip'):
            vc=struct.unpack_from('<i',b,off)[0]; o['vertexCount']=off; off+=4+32*vc
            ic=struct.unpack_from('<i',b,off)[0]; o['indexCount']=off; o['indices']=off+4; off+=4+2*ic
        pc=struct.unpack_from('<i',b,off)[0]; o['posCount']=off; off+=4+32*pc
        rc=struct.unpack_from('<i',b,off)[0]; off+=4+32*rc
        wc=struct.unpack_from('<i',b,off)[0]; o['weightCount']=off; off+=4
        for m in range(wc):
            pcc=struct.unpack_from('<i',b,off)[0]
            if m==0: o['pair0']=off+4
            off+=4+8*pcc
        objs.append(o)
    return objs,off
chs=rd(root+'/tests/data/demo/hero.chs')
c,end=walk_chs(chs)
assert end==len(chs), (end,len(chs))
cb=[o for o in c if o['name']==b'Body'][0]
put('chs','wrong_index.chs',setint(chs,cb['indices'],8,'<H'))
put('chs','negative_vertex_count.chs',setint(chs,cb['vertexCount'],-8))
put('chs','key_count_beyond_data.chs',setint(chs,c[0]['posCount'],100000))
put('chs','cut_off.chs',chs[:1000])
put('chs','version_2.chs',setint(chs,0,2))
put('chs','bone_beyond_objects.chs',setint(chs,cb['pair0']+4,4,'<H'))
put('chs','later_parent.chs',setint(chs,c[1]['parentId'],2))

# --- ASE
ase=open(root+'/tests/data/ase/rig.ase','rb').read()
def sub(pat,rep,count=1):
    r,n=re.subn(pat,rep,ase,count=count); assert n>=1,pat; return r
# missing closing brace of the first GEOMOBJECT's NODE_TM
i=ase.find(b'*NODE_TM'); j=ase.find(b'}',i)
put('ase','missing_brace.ase',ase[:j]+ase[j+1:])
put('ase','wrong_face_index.ase',sub(rb'(\*MESH_FACE\s+1:\s+A:\s+)\d+',rb'\g<1>99'))
put('ase','negative_vertex_count.ase',sub(rb'(\*MESH_NUMVERTEX\s+)\d+',rb'\g<1>-1'))
put('ase','vertex_count_beyond_data.ase',sub(rb'(\*MESH_NUMVERTEX\s+)\d+',rb'\g<1>2000000000'))
put('ase','cut_off.ase',ase[:len(ase)//2])
put('ase','cut_in_scene.ase',ase[:ase.find(b'*SCENE_FRAMESPEED')])
put('ase','wrong_tvertex_index.ase',sub(rb'(\*MESH_TFACE\s+0\s+)\d+',rb'\g<1>77'))
put('ase','physique_unknown_bone.ase',sub(rb'(\*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE\s+0\s+)"[^"]*"',rb'\g<1>"NoSuchBone"'))
put('ase','physique_vertex_beyond_mesh.ase',sub(rb'(\*PHYSIQUE_VERTEXASSIGNMENT_NONBLENDED_RIGIDTYPE\s+)0',rb'\g<1>55'))

# --- TGA
def tga(type_,w,h,bits,desc,pixels,idlen=0,cmap=0):
    return bytes([idlen,cmap,type_,0,0,0,0,0,0,0,0,0])+struct.pack('<HH',w,h)+bytes([bits,desc])+b'i'*idlen+pixels
put('tga','huge_image_size.tga',tga(2,65535,65535,24,0,b'\x10\x20\x30'*16))
put('tga','zero_width.tga',tga(2,0,4,24,0,b'\x10'*48))
put('tga','cut_pixel_data.tga',tga(2,8,8,32,0,b'\x10\x20\x30\x40'*20))
put('tga','rle_run_beyond_image.tga',tga(10,4,2,24,0,bytes([0xff])+b'\x01\x02\x03'))
put('tga','rle_cut_in_packet.tga',tga(10,4,4,32,0,bytes([0x05])+b'\x01\x02\x03\x04'*2))
put('tga','colour_mapped.tga',tga(1,4,4,8,0,b'\x00'*16,cmap=1))
put('tga','sixteen_bits.tga',tga(2,4,4,16,0,b'\x00'*32))
put('tga','cut_in_header.tga',tga(2,4,4,24,0,b'')[:10])

# --- BMP
def bmp(w,h,bits,comp,pixels,palette=b'',infosize=40,offset=None,clr=0):
    off=14+infosize+len(palette) if offset is None else offset
    hdr=b'BM'+struct.pack('<IHHI',off+len(pixels),0,0,off)
    if infosize==12: info=struct.pack('<IhhHH',12,w,h,1,bits)
    else: info=struct.pack('<IiiHHIIiiII',40,w,h,1,bits,comp,len(pixels),2835,2835,clr,0)
    return hdr+info+palette+pixels
put('bmp','huge_image_size.bmp',bmp(100000,100000,24,0,b'\x00'*64))
put('bmp','image_size_above_texture_limit.bmp',bmp(5000,1,24,0,b'\x00'*15000))
put('bmp','zero_width.bmp',bmp(0,4,24,0,b'\x00'*64))
put('bmp','negative_width.bmp',bmp(-4,4,24,0,b'\x00'*64))
put('bmp','cut_rows.bmp',bmp(8,8,24,0,b'\x00'*100))
put('bmp','bit_count_7.bmp',bmp(4,4,7,0,b'\x00'*64))
put('bmp','pixel_offset_beyond_file.bmp',bmp(2,2,24,0,b'\x00'*16,offset=100000))
put('bmp','rle8_runs_beyond_image.bmp',bmp(4,2,8,1,bytes([255,1,255,1,0,1]),palette=b'\x00\x00\x00\x00\xff\xff\xff\x00',clr=2))
put('bmp','palette_count_beyond_data.bmp',bmp(2,2,8,0,b'\x00'*8,palette=b'\x00'*8,clr=100000))
put('bmp','cut_in_header.bmp',bmp(4,4,24,0,b'')[:20])

# --- scene
ex=open(root+'/fuzz/corpus/scene/example.json','rb').read()
put('scene','missing_brace.json',ex.replace(b'"angle": 0},',b'"angle": 0,',1))
put('scene','wrong_face_index.json',ex.replace(b'"faces": [[0, 1, 2]]',b'"faces": [[0, 1, 9]]',1))
put('scene','negative_frame_rate.json',ex.replace(b'"version": 1,',b'"version": 1, "frameRate": -30,',1))
put('scene','cut_off.json',ex[:len(ex)//2])
put('scene','unknown_bone.json',ex.replace(b'{"rigid": "Bip01"}, {"rigid"',b'{"rigid": "Bip99"}, {"rigid"',1))
put('scene','wrong_texture_face_count.json',ex.replace(b'"textureFaces": [[0, 1, 2]]',b'"textureFaces": []',1))
put('scene','huge_number.json',ex.replace(b'"position": [0, 0, 1]',b'"position": [0, 0, 1e400]',1))
put('scene','deep_nesting.json',b'['*20000+b']'*20000)

# --- not finite numbers (NaN and infinity) where the programs draw and pose from them
nan=struct.pack('<f',float('nan')); inf=struct.pack('<f',float('inf'))
def setbytes(b,off,v): return b[:off]+v+b[off+len(v):]
put('tce','nan_in_bind_matrix.tce',setbytes(hero,body['matrix']+4*13,nan))
put('tce','infinite_vertex_position.tce',setbytes(hero,body['vertexCount']+4+32*2+4,inf))
put('tce','nan_weight.tce',setbytes(hero,body['pair0'],nan))
put('tce','nan_normal.tce',setbytes(hero,body['vertexCount']+4+32*1+12,nan))   # loads: a zero normal
put('tae','nan_key_time.tae',setbytes(walk,t[1]['posKeys']+32*0,nan) if struct.unpack_from('<i',walk,t[1]['posCount'])[0]>0 else setbytes(walk,t[0]['posKeys'],nan))
put('tae','infinite_position.tae',setbytes(walk,t[0]['posKeys']+4,inf))
put('chs','nan_vertex_position.chs',setbytes(chs,cb['vertexCount']+4+8,nan))
put('ase','nan_vertex_position.ase',sub(rb'(\*MESH_VERTEX\s+0\s+)\S+',rb'\g<1>nan'))
put('ase','infinite_key_time.ase',sub(rb'(\*CONTROL_POS_SAMPLE\s+)\d+',rb'\g<1>1e999'))
