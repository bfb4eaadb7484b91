# Checks that each variant file of the pixel, motion, face-cascade and face-image kernels holds
# only instructions of its own instruction set: compiler flags alone do not guarantee it
# (GCC 12 lowers non-temporal MMX stores to an SSE2 instruction when left to itself). No
# file holds a fused multiply-add: the cascade's results depend on every rounding step.
cmake_minimum_required(VERSION 3.25)
# Usage: cmake -DOBJDUMP=<objdump> -DARCHIVES=<libtarnwick_pixel.a>,<libtarnwick_motion.a>,
#              <libtarnwick_faces.a> [-DPOINTER_BYTES=4] -P CheckInstructionSets.cmake

string(REPLACE "," ";" archives "${ARCHIVES}")
set(listing "")
foreach(archive IN LISTS archives)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${archive}
                  OUTPUT_VARIABLE part RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${archive}")
  endif()
  string(APPEND listing "${part}")
endforeach()

# Instructions of the files: "<member>\t<mnemonic> <operands>" per line.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(member "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_]+)\\.cpp\\.o(bj)?:[ \t]+file format")
    set(member ${CMAKE_MATCH_1})
    set(code_${member} "")
  elseif(member AND line MATCHES "^ +[0-9a-f]+:\t([a-z][a-z0-9]*)(.*)$")
    list(APPEND code_${member} "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  endif()
endforeach()

# The MMX instructions that SSE added, and the instructions that came with SSE2 outside
# the 128-bit registers.
set(sse_on_mmx pshufw psadbw pavgb pavgw pmaxub pminub pmaxsw pminsw pmovmskb pextrw pinsrw pmulhuw
    movntq maskmovq prefetchnta prefetcht0 prefetcht1 prefetcht2 sfence)
set(sse2_outside_xmm movnti paddq psubq pmuludq lfence mfence clflush movq2dq movdq2q)
# The 3DNow! instructions, which the processors the extended-3DNow! kernels run and are
# tested on lack (the kernels clear the MMX state with emms, not femms).
set(amd_3dnow femms pavgusb pf2id pf2iw pfacc pfadd pfcmpeq pfcmpge pfcmpgt pfmax pfmin pfmul pfnacc
    pfpnacc pfrcp pfrcpit1 pfrcpit2 pfrsqit1 pfrsqrt pfsub pfsubr pi2fd pi2fw pmulhrw prefetch prefetchw
    pswapd)
# SSE instructions on the 128-bit registers that move and shuffle bits without arithmetic.
set(sse_moves movups movaps movlps movhps movhlps movlhps movss shufps unpcklps unpckhps xorps andps andnps orps)

set(errors "")
# NO_MMX / NO_XMM: no MMX / no 128-bit register at all; USES_MMX: some MMX register;
# YMM: 256-bit registers allowed; XMM_ONLY: the only mnemonics allowed on 128-bit registers;
# FORBID: mnemonics not allowed.
function(check member)
  cmake_parse_arguments(C "NO_MMX;NO_XMM;USES_MMX;YMM" "" "FORBID;XMM_ONLY" ${ARGN})
  if(NOT DEFINED code_${member})
    string(APPEND errors "${member}: not found in the library\n")
  endif()
  set(mmx_seen FALSE)
  foreach(insn IN LISTS code_${member})
    string(REGEX MATCH "^[a-z0-9]+" mnemonic "${insn}")
    if(insn MATCHES "%mm[0-7]")
      set(mmx_seen TRUE)
    endif()
    if(mnemonic IN_LIST C_FORBID OR mnemonic MATCHES "^vfn?m(add|sub)" OR insn MATCHES "%zmm"
       OR (NOT C_YMM AND insn MATCHES "%ymm")
       OR (C_NO_MMX AND insn MATCHES "%mm[0-7]")
       OR (insn MATCHES "%xmm" AND (C_NO_XMM OR (C_XMM_ONLY AND NOT mnemonic IN_LIST C_XMM_ONLY))))
      string(APPEND errors "${member}: ${insn}\n")
    endif()
  endforeach()
  if(C_USES_MMX AND NOT mmx_seen)
    string(APPEND errors "${member}: no MMX register used\n")
  endif()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

check(PlainKernels NO_MMX NO_XMM)
check(MmxKernels USES_MMX NO_XMM FORBID ${sse_on_mmx} ${sse2_outside_xmm})
check(SseKernels USES_MMX XMM_ONLY ${sse_moves} FORBID ${sse2_outside_xmm})
check(StreamingCopy USES_MMX XMM_ONLY ${sse_moves} FORBID ${sse2_outside_xmm})
check(Sse2Kernels NO_MMX)

check(PlainMotionKernels NO_MMX NO_XMM)
check(MmxMotionKernels USES_MMX NO_XMM FORBID ${sse_on_mmx} ${sse2_outside_xmm})
# GCC declares the byte-SAD intrinsic for SSE, so a 32-bit build compiles this file with
# SSE, and then moves 8-byte values through the SSE registers, having no 64-bit ones
# besides (x86-64 has SSE anyway and moves them in its 64-bit registers).
if(POINTER_BYTES EQUAL 4)
  check(Ext3DNowMotionKernels USES_MMX XMM_ONLY movlps FORBID ${amd_3dnow} ${sse2_outside_xmm})
else()
  check(Ext3DNowMotionKernels USES_MMX NO_XMM FORBID ${amd_3dnow} ${sse2_outside_xmm})
endif()
check(SseMotionKernels USES_MMX XMM_ONLY ${sse_moves} FORBID ${sse2_outside_xmm})
check(Sse2MotionKernels NO_MMX)

check(PlainCascadeKernels NO_MMX)
check(CascadeSearch NO_MMX)
check(Sse2CascadeKernels NO_MMX)
check(Avx2CascadeKernels NO_MMX YMM)

check(PlainFaceImageKernels NO_MMX NO_XMM)
check(Sse2FaceImageKernels NO_MMX)
check(Avx2FaceImageKernels NO_MMX YMM)

if(errors)
  message(FATAL_ERROR "Instructions outside their file's instruction set:\n${errors}")
endif()
