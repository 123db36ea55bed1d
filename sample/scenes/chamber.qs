; The deep chamber at the cave's end (scene file 0x403E): a sorted tile map (kind 1) from
; sample/maps/chamber.txt. Stepping into the hall at the top of the passage plays the event
; scene that brings the boss in, then the boss battle: a victory plays the staff roll and
; returns to the title, a defeat returns to the title as every lost battle does.
;
; Flags: 43 the boss was met (its event scene is not played again).
.scene 1, 0x3005, 0x3002, 0x3003, 1, 1
.string "Deep chamber"
; 0: from the cave, at the passage's foot; 1: the ending's way in, behind the staff roll. The
; floor is the walking level 65 (sample/maps/chamber.txt says why).
.entry 46, 26, 65, 2, 0, 64, 0, 30, chips, patterns, init, enter, leader
.entry 46, 26, 65, 2, 0, 64, 0, 30, chips, patterns, init, ending, 0
.trigger 46, 17, -1, 0, 2, 1, boss
.trigger 46, 27, -1, 0, 2, 1, out

init:     Return

enter:    PlayMusic 1
          SetPlaceNameMode 0
          StartMapEffects
          Return

; Behind the staff roll: the field stays hidden and the game goes back to the title.
ending:   Quit
          Return

leader:   If [(FieldControl) 0 ==], rest
          ControlActor 0
          CheckTrigger
          TalkToFront
          WalkStep 0, 8
rest:     Yield
          Jump leader

boss:     StartEventScript meet
          Return

; The camera flight of the event scenes (sequence 2) flies through the stars, drops its mesh on
; the leader and shakes the view; then the boss's tune starts and the battle follows. Work 40
; counts the frames.
meet:     If [(GetFlag 43) 0 ==], fight
          SetFlag 43, [1 =]
          SendEffectMessage 13, 2, 0, 0, 0
          SetWork 40, [0 =]
flight:   Yield
          SetWork 40, [1 +=]
          If [(GetWork 40) 760 >=], flight
          PlayMusic 5
fight:    If [(StartBattle 8, 5, 4, 0x8000, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1) 1 ==], gone
          StartEnding 0x403E, 1
gone:     Return

out:      ChangeMap 0x403C, 1, 8, 0
          Return

; Figures (sample/art/figures.txt) by chip line: 0 character 0, 2 character 1, 4 character 2.
chips:    .chips 0, 0x0034, 2, 0x0035, 4, 0x0036
patterns: .patterns 0, 0x0046
