; The battle motion library of the sample and the battle tests: two companion files of the scene, each
; assembled on its own at offset 0 (the battle starts a thread at a companion's first byte, and
; jumps count from there). The line ";;;; companion 0x1025" below divides them.
;
; Companion 0x1026 runs on a unit's or marker's thread 0 with nine arguments on its stack:
; the motion number on top, then a1 .. a8. A speed adds to a phase each frame; the pattern
; steps when the phase reaches 64 (speed 8, the idle motion at 1.0, holds a pattern 8 frames).
;
;   1    idle: bit 0 of the pattern toggles at speed a1 (the facing in bits 1-2 stays); never ends
;   2    pattern cycle: as 4 (a chant indicator's poses, the selectors' and the command input's
;        cursor marks); never ends
;   4    cycle: patterns a2 .. a3 at speed a1, from a2 again after a3; never ends
;   7    once: patterns a2 .. a3 at speed a1 (below 1: one frame each), then ends on a3
;   8    fade: Blend goes from a1 to a3 in a2 frames, then ends (a2 below 1: ends at once)
;   6    list: patterns a3 .. a(2 + a2) (a2 of them, at most 6) at speed a1, then ends on a3 (a ring
;        icon turning round once)
;   259  selection ring, choosing a unit: the ring's frames 16 .. 19 twice at speed 16, ends on 16
;   260  selection ring, giving orders: the ring's frames 20 .. 23 twice at speed 16, ends on 20
;   261  cursor blink: Blend 8 for 8 frames, then Blend 0; ends
;   263  sprite copy: Blend from 12 down to 4 in 16 frames and back up in 16; ends
;   256  collapse: patterns 13, 14, 15, four frames each, then ends on 15 (the fallen pose)
;   267  entrance object: patterns 16, 17, 18, 19, five frames each (20 frames), then ends
;   268  entry pose: shows the unit (Status 0x80 cleared: an entering enemy is placed hidden),
;        then pattern bit 0 set for 10 frames (facing kept), then cleared; ends
;   269  dismiss: Blend 32 down to 1 over 20 frames, then Blend 0; ends
;   any other number ends at once.
;
; Stack depths while a routine runs: 0 its own counter (pushed first), 1 the motion, 2 a1,
; 3 a2, 4 a3. A routine leaves by dropping its counter and the nine arguments.

          Switch [(GetLocal 0)], 1 => idle, 2 => cycle, 4 => cycle, 7 => once, 6 => list, 8 => fade, 259 => choosing, 260 => ordering, 261 => blink, 263 => copy, 256 => collapse, 267 => entrance, 268 => pose, 269 => dismiss, done
done:     Pop 9
          Return

idle:     Push 0
idle_f:   SetLocal 0, [(GetLocal 2) +=]
          If [(GetLocal 0) 64 >=], idle_w
          SetLocal 0, [64 -=]
          SetActorField self, 4, [1 ^=]
idle_w:   Yield
          Jump idle_f

cycle:    Push 0
          SetActorField self, 4, [(GetLocal 3) =]
cycle_f:  Yield
          SetLocal 0, [(GetLocal 2) +=]
          If [(GetLocal 0) 64 >=], cycle_f
          SetLocal 0, [64 -=]
          If [(GetActorField self, 4) (GetLocal 4) <], cycle_r
          SetActorField self, 4, [1 +=]
          Jump cycle_f
cycle_r:  SetActorField self, 4, [(GetLocal 3) =]
          Jump cycle_f

once:     If [(GetLocal 1) 1 <], once_go
          SetLocal 1, [64 =]
once_go:  Push 0
          SetActorField self, 4, [(GetLocal 3) =]
once_f:   Yield
          SetLocal 0, [(GetLocal 2) +=]
          If [(GetLocal 0) 64 >=], once_f
          SetLocal 0, [64 -=]
          If [(GetActorField self, 4) (GetLocal 4) <], leave
          SetActorField self, 4, [1 +=]
          Jump once_f

fade:     Push 0
fade_f:   If [(GetLocal 0) (GetLocal 3) <], leave
          SetLocal 0, [1 +=]
          SetActorField self, 19, [(GetLocal 4) (GetLocal 2) - (GetLocal 0) * (GetLocal 3) / (GetLocal 2) + =]
          Yield
          Jump fade_f

collapse: SetActorField self, 4, [13 =]
          Push 4
          Call wait
          SetActorField self, 4, [14 =]
          SetLocal 0, [4 =]
          Call wait
          SetActorField self, 4, [15 =]
          SetLocal 0, [4 =]
          Call wait
          Jump leave

entrance: Push 20
ent_f:    If [(GetLocal 0) 0 >], leave
          SetActorField self, 4, [20 (GetLocal 0) - 5 / 16 + =]
          SetLocal 0, [1 -=]
          Yield
          Jump ent_f

pose:     SetActorField self, 12, [65407 &=]
          SetActorField self, 4, [6 & 1 |=]
          Push 10
          Call wait
          SetActorField self, 4, [6 &=]
          Jump leave

dismiss:  Push 20
dis_f:    If [(GetLocal 0) 0 >], dis_e
          SetActorField self, 19, [(GetLocal 0) 8 * 5 / =]
          SetLocal 0, [1 -=]
          Yield
          Jump dis_f
dis_e:    SetActorField self, 19, [0 =]
          Jump leave

; Routine 6: up to six patterns from the list at the arguments' depths 4 .. 9 (a3 .. a8), each
; for 64 / a1 frames (a1 below 1: one frame each).
list:     If [(GetLocal 1) 1 <], list_go
          SetLocal 1, [64 =]
list_go:  Push 0
          SetActorField self, 4, [(GetLocal 4) =]
          Call lwait
          If [(GetLocal 3) 1 >], list_e
          SetActorField self, 4, [(GetLocal 5) =]
          Call lwait
          If [(GetLocal 3) 2 >], list_e
          SetActorField self, 4, [(GetLocal 6) =]
          Call lwait
          If [(GetLocal 3) 3 >], list_e
          SetActorField self, 4, [(GetLocal 7) =]
          Call lwait
          If [(GetLocal 3) 4 >], list_e
          SetActorField self, 4, [(GetLocal 8) =]
          Call lwait
          If [(GetLocal 3) 5 >], list_e
          SetActorField self, 4, [(GetLocal 9) =]
          Call lwait
list_e:   SetActorField self, 4, [(GetLocal 4) =]
          Jump leave

; Adds a1 (depth 3 under the return address) to the phase (depth 1) each frame until it
; reaches 64.
lwait:    Yield
          SetLocal 1, [(GetLocal 3) +=]
          If [(GetLocal 1) 64 >=], lwait
          SetLocal 1, [64 -=]
          Return

; Routines 259 and 260: the selection ring's four frames twice round.
choosing: Push 16
          Jump ring
ordering: Push 20
ring:     Push 8
ring_f:   If [(GetLocal 0) 0 >], ring_e
          SetActorField self, 4, [(GetLocal 1) 8 (GetLocal 0) - 4 % + =]
          Push 4
          Call wait
          Pop 1
          SetLocal 0, [1 -=]
          Jump ring_f
ring_e:   SetActorField self, 4, [(GetLocal 1) =]
          Pop 1
          Jump leave

blink:    SetActorField self, 19, [8 =]
          Push 8
          Call wait
          SetActorField self, 19, [0 =]
          Jump leave

copy:     Push 0
copy_d:   If [(GetLocal 0) 16 <], copy_u
          SetActorField self, 19, [12 (GetLocal 0) 2 / - =]
          SetLocal 0, [1 +=]
          Yield
          Jump copy_d
copy_u:   If [(GetLocal 0) 32 <], copy_e
          SetActorField self, 19, [4 (GetLocal 0) 16 - 2 / + =]
          SetLocal 0, [1 +=]
          Yield
          Jump copy_u
copy_e:   SetActorField self, 19, [12 =]
          Jump leave

leave:    Pop 1
          Jump done

; Waits the frames counted at depth 1 (under the return address); the count ends at 0.
wait:     If [(GetLocal 1) 0 >], wait_e
          SetLocal 1, [1 -=]
          Yield
          Jump wait
wait_e:   Return

;;;; companion 0x1025
; Companion 0x1025 runs on a unit's thread 1 (the thread that owns the actor's mark) with one
; argument, the posture. A posture shows a mark over the unit and holds it until the thread is
; stopped (stopping it takes the mark away): 264 mark 0, 5 mark 1, 10 mark 2, 265 + n mark 3 + n
; (n = 0..13, a character). Any other number ends at once.

          Switch [(GetLocal 0)], 264 => p_264, 5 => p_5, 10 => p_10, p_other
p_other:  If [(GetLocal 0) 265 >= (GetLocal 0) 279 < &&], p_done
          SetActorField self, 13, [(GetLocal 0) 262 - =]
          Jump p_hold
p_264:    SetActorField self, 13, [0 =]
          Jump p_hold
p_5:      SetActorField self, 13, [1 =]
          Jump p_hold
p_10:     SetActorField self, 13, [2 =]
p_hold:   Yield
          Jump p_hold
p_done:   Pop 1
          Return
