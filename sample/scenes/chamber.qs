; The deep chamber at the cave's end (scene file 0x403E): a sorted tile map (kind 1) from
; sample/maps/chamber.txt. Stepping into the hall at the top of the passage plays the event
; scene that brings the boss in, then the boss battle: a victory plays the staff roll and
; returns to the title, a defeat returns to the title as every lost battle does.
;
; Flags: 43 the boss was met (its event scene is not played again).
.scene 1, 0x3005, 0x3002, 0x3003, 1, 1
.string "Deep chamber"
; 0: from the cave, at the passage's foot; 1: the ending's way in, behind the staff roll; 2: back
; in the hall after the boss's event scene, on the boss's trigger. The floor is the walking level
; 65 (sample/maps/chamber.txt says why). The view keeps to the map's 64 x 30 cells: the right and
; bottom words are the map's width less 32 and its height less 16.
.entry 46, 26, 65, 2, 0, 32, 0, 14, chips, patterns, init, enter, leader
.entry 46, 26, 65, 2, 0, 32, 0, 14, chips, patterns, init, ending, 0
.entry 46, 17, 65, 2, 0, 32, 0, 14, chips, patterns, init, arrive, leader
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
; counts the frames. The flight plays over a still picture of the view and leaves it up, with
; no actor drawn over it: the battle is fought on the live view, so the party first comes back
; into the hall (entry 2), which gives the picture back with the scene.
meet:     If [(GetFlag 43) 0 ==], fight
          SetFlag 43, [1 =]
          SendEffectMessage 13, 2, 0, 0, 0
          SetWork 40, [0 =]
flight:   Yield
          SetWork 40, [1 +=]
          If [(GetWork 40) 760 >=], flight
          PlayMusic 5
          ChangeMap 0x403E, 2, 8, 0
          Return

; In the hall again the arms wake; the party stands on the boss's trigger, which starts the
; battle.
arrive:   PlayMusic 5
          SetPlaceNameMode 2
          StartMapEffects
          Return

fight:    If [(StartBattle 8, 5, 4, 0x8000, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1) 1 ==], gone
          StartEnding 0x403E, 1
gone:     Return

out:      ChangeMap 0x403C, 1, 8, 0
          Return

; Figures (sample/art/figures.txt) by chip line: 0 character 0, 2 character 1, 4 character 2.
chips:    .chips 0, 0x0034, 2, 0x0035, 4, 0x0036
patterns: .patterns 0, 0x0046
