<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>AttitudeGauge</name>
    <message>
        <location filename="../qmlsource/AttitudeGauge.qml" line="60"/>
        <source>提示:姿态偏角过大！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AvoidanceTable</name>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/AvoidanceTable.qml" line="62"/>
        <source>强度</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Beam25DIndicator</name>
    <message>
        <location filename="../qmlsource/Beam25DIndicator.qml" line="63"/>
        <source>开角：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Beam25DIndicator.qml" line="75"/>
        <source>朝向：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BrightnessSlider</name>
    <message>
        <location filename="../qmlsource/QuickSliders/BrightnessSlider.qml" line="53"/>
        <source>亮度</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CmdDialog</name>
    <message>
        <location filename="../showClass/CmdDialog.cpp" line="206"/>
        <source>连接失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialog.cpp" line="220"/>
        <source>连接成功：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialog.cpp" line="259"/>
        <source>断开连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialog.cpp" line="302"/>
        <location filename="../showClass/CmdDialog.cpp" line="307"/>
        <location filename="../showClass/CmdDialog.cpp" line="323"/>
        <location filename="../showClass/CmdDialog.cpp" line="329"/>
        <source>版本信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialog.cpp" line="302"/>
        <source>连接已断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialog.cpp" line="307"/>
        <source>查询版本失败，请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialog.cpp" line="329"/>
        <source>查询版本号超时，请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="20"/>
        <source>淡-浅</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="20"/>
        <source>海-浅</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="21"/>
        <source>淡-中等深</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="21"/>
        <source>海-中等深</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="22"/>
        <source>淡-深</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="22"/>
        <source>海-深</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="23"/>
        <source>固定C=15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="23"/>
        <source>固定C=30</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="27"/>
        <source>未知</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="28"/>
        <source>未定义的同步模式</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="29"/>
        <source>未定义的图像类型</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="77"/>
        <source>设置同步模式失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="78"/>
        <source>设置同步模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="88"/>
        <source>设置信号模式失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="89"/>
        <source>设置信号模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="102"/>
        <source>设置tvg失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="103"/>
        <source>设置tvg：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="113"/>
        <source>设置窗函数失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="114"/>
        <source>设置窗函数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="122"/>
        <source>上传数据源失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="123"/>
        <source>上传数据源：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="133"/>
        <source>设置动态改善失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="134"/>
        <source>设置动态改善：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="142"/>
        <source>设置静态IP使能失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="143"/>
        <source>设置静态IP使能：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="153"/>
        <source>设置工作模式失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="154"/>
        <source>设置工作模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="162"/>
        <source>设置中值滤波失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="163"/>
        <source>中值滤波：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="173"/>
        <source>设置udp数据上传失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="174"/>
        <source>设置udp数据上传：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="184"/>
        <source>启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="186"/>
        <location filename="../showClass/CmdDialogUpload.cpp" line="60"/>
        <location filename="../showClass/CmdDialogUpload.cpp" line="70"/>
        <source>停止启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="197"/>
        <source>被动检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="199"/>
        <source>停止被动检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="208"/>
        <source>设置发射功率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="219"/>
        <source>设置亮度失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="220"/>
        <source>设置亮度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="229"/>
        <source>设置垂直开角模式失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="230"/>
        <source>设置垂直开角模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="238"/>
        <source>设置同步延迟失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="239"/>
        <source>设置同步延迟：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="247"/>
        <source>设置声速失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="248"/>
        <source>设置声速：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="259"/>
        <source>设置距离分辨率失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="260"/>
        <source>设置距离分辨率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="271"/>
        <source>设置角度分辨率失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="272"/>
        <source>设置角度分辨率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="280"/>
        <source>设置伽马系数失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="281"/>
        <source>设置伽马系数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="290"/>
        <source>设置频率失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="291"/>
        <source>设置频率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="300"/>
        <source>设置被动检测频率失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="301"/>
        <source>设置被动检测频率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="309"/>
        <source>设置垂直开角失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="309"/>
        <source>设置垂直开角：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="317"/>
        <source>设置trx25DDirectionAngle失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="317"/>
        <source>设置trx25DDirectionAngle：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="331"/>
        <source>设置高级TVG失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="332"/>
        <source>设置高级TVG：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="341"/>
        <source>设置firN失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="342"/>
        <source>设置firN：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="351"/>
        <location filename="../showClass/CmdDialogSettings.cpp" line="365"/>
        <source>设置接收ip和端口失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="368"/>
        <source>设置接收ip和端口成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="370"/>
        <source>接收ip：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="370"/>
        <source> 接收端口：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="378"/>
        <location filename="../showClass/CmdDialogSettings.cpp" line="383"/>
        <source>设置默认ip失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="384"/>
        <source>设置默认ip：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="393"/>
        <source>UTC授时失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="393"/>
        <source>UTC授时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="400"/>
        <source>保存配置失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="400"/>
        <source>保存配置成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="405"/>
        <source>恢复出厂失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="405"/>
        <source>恢复出厂成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="424"/>
        <source>设置工作周期失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="425"/>
        <source>设置工作周期：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="431"/>
        <source>工作周期设置有误，请重新设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="442"/>
        <location filename="../showClass/CmdDialogSettings.cpp" line="467"/>
        <source>设置作用距离失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="443"/>
        <location filename="../showClass/CmdDialogSettings.cpp" line="471"/>
        <source>设置作用距离：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/CmdDialogSettings.cpp" line="452"/>
        <source>设置周期失败</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <location filename="../qmlsource/MyStyle/ConfirmDialog.qml" line="20"/>
        <source>确认校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MyStyle/ConfirmDialog.qml" line="25"/>
        <source>确定要开始校准?这将需要100秒,在此过程中将无法进行任何操作!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MyStyle/ConfirmDialog.qml"/>
        <source>是</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MyStyle/ConfirmDialog.qml"/>
        <source>否</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/ConnectButton.qml" line="15"/>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/ConnectButton.qml" line="15"/>
        <source>断开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/ConnectButton.qml" line="15"/>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectDialog</name>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="70"/>
        <source> 连接声呐</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="97"/>
        <source>连接中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="97"/>
        <source>搜索中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="172"/>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="183"/>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="172"/>
        <source>查找</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="183"/>
        <source>连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/ConnectDialog.qml" line="194"/>
        <source>ip地址格式错误，例如：192.168.1.100</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConvertRow</name>
    <message>
        <location filename="../qmlsource/Settings/ConvertRow.qml" line="44"/>
        <location filename="../qmlsource/Settings/ConvertRow.qml" line="56"/>
        <source>选择文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/ConvertRow.qml" line="58"/>
        <source>DB文件 (*.DB)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DemodulationCurve</name>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="35"/>
        <source>解调数据折线图</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="37"/>
        <source>强度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="37"/>
        <source>相位</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="37"/>
        <source>通道对比</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="38"/>
        <source>强度X：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="38"/>
        <source>强度Y：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="38"/>
        <source>相位X：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="39"/>
        <source>相位Y：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="39"/>
        <source>全通道X：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="39"/>
        <source>全通道Y：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/DemodulationCurve.cpp" line="74"/>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DisplayTab</name>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="26"/>
        <source>投屏：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="38"/>
        <source>避碰显示：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="45"/>
        <source>姿态显示：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="52"/>
        <source>折线：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="59"/>
        <source>网格：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="71"/>
        <source>滤波参数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="88"/>
        <source>DB 转 mp4：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="95"/>
        <source>DB 转 evd：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="99"/>
        <source>DB 转 evd 开始</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="101"/>
        <source>DB 转 evd 结束</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="106"/>
        <source>解调数据显示方式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="107"/>
        <source>扇形</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="107"/>
        <source>全屏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/DisplayTab.qml" line="118"/>
        <source>语言：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileRead</name>
    <message>
        <location filename="../processClass/FileRead.cpp" line="123"/>
        <source>打开文件失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/FileRead.cpp" line="131"/>
        <source>回放数据：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/FileRead.cpp" line="148"/>
        <source>结束回放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/FileRead.cpp" line="216"/>
        <source>回放文件中没有完整的帧：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileSave</name>
    <message>
        <location filename="../processClass/FileSave.cpp" line="131"/>
        <source>保存数据：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/FileSave.cpp" line="156"/>
        <source>保存数据完成，丢失数据包：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/FileSave.cpp" line="158"/>
        <source>保存数据完成</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/FileSave.cpp" line="366"/>
        <location filename="../processClass/FileSave.cpp" line="367"/>
        <source>保存数据失败：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/FileSave.cpp" line="368"/>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/FileSave.cpp"/>
        <source>保存数据完成：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/FileSave.cpp"/>
        <source>保存数据完成：%1，丢失数据包：%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FlipButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/FlipButton.qml" line="20"/>
        <source>垂直翻转</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/FlipButton.qml" line="20"/>
        <source>水平翻转</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GammaSlider</name>
    <message>
        <location filename="../qmlsource/QuickSliders/GammaSlider.qml" line="50"/>
        <source>对比度</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LanguageSwitchReactions</name>
    <message>
        <location filename="../qmlsource/LanguageSwitchReactions.qml" line="17"/>
        <source>已切换界面语言</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainFooter</name>
    <message>
        <location filename="../qmlsource/main.qml" line="32"/>
        <source>已连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="37"/>
        <source>连接中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="40"/>
        <location filename="../qmlsource/MainFooter.qml" line="14"/>
        <source>未连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainFooter.qml" line="16"/>
        <source>保存回放中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainFooter.qml" line="17"/>
        <source>保存中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MainFooter.qml" line="18"/>
        <source>回放中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/StartButton.qml" line="20"/>
        <source>已启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/StartButton.qml" line="24"/>
        <source>未启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/TransmitButton.qml" line="21"/>
        <source>已发射</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/TransmitButton.qml" line="25"/>
        <source>未发射</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/PassiveDetectionButton.qml" line="20"/>
        <source>被动检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/PassiveDetectionButton.qml" line="23"/>
        <source>停止被动检测</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Mp4CodecRow</name>
    <message>
        <location filename="../qmlsource/Settings/Mp4CodecRow.qml" line="13"/>
        <source>mp4 编码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/Mp4CodecRow.qml" line="14"/>
        <source>H.264（不可用）</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/Mp4CodecRow.qml" line="20"/>
        <source>H.264 编码器不可用，改用 MPEG-4 (mp4v) 导出</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PaletteButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/PaletteButton.qml" line="13"/>
        <source>色板</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PassiveDetectionButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/PassiveDetectionButton.qml" line="15"/>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/PassiveDetectionButton.qml" line="15"/>
        <source>被动检测</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlaybackBar</name>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/PlaybackBar.qml" line="151"/>
        <source>上一帧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/PlaybackBar.qml" line="160"/>
        <source>播放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/PlaybackBar.qml" line="169"/>
        <source>暂停</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/PlaybackBar.qml" line="178"/>
        <source>下一帧</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/PlaybackBar.qml" line="186"/>
        <source>倍速</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlaybackButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/PlaybackButton.qml" line="29"/>
        <source>停止回放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/PlaybackButton.qml" line="29"/>
        <source>回放</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/PlaybackButton.qml" line="50"/>
        <source>选择文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/PlaybackButton.qml" line="52"/>
        <source>DB文件 (*.DB)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PowerRow</name>
    <message>
        <location filename="../qmlsource/Settings/PowerRow.qml" line="19"/>
        <source>发射功率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/PowerRow.qml" line="23"/>
        <source>自动</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Processing</name>
    <message>
        <location filename="../processClass/ProcessingVideo.cpp" line="73"/>
        <source>H.264 编码器不可用，改用 MPEG-4 (mp4v) 导出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/ProcessingVideo.cpp" line="121"/>
        <source>DB 转 mp4 结束</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/ProcessingVideo.cpp" line="154"/>
        <source>DB 转 mp4 开始</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProjectionScreen</name>
    <message>
        <location filename="../showClass/ProjectionScreen.cpp" line="43"/>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/ProjectionScreen.cpp" line="43"/>
        <source>投屏失败，请检查是否有外接显示屏</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RangeSlider</name>
    <message>
        <location filename="../qmlsource/QuickSliders/RangeSlider.qml" line="80"/>
        <source>距离</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RangingButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/RangingButton.qml" line="9"/>
        <source>测距</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReceiveAddressRow</name>
    <message>
        <location filename="../qmlsource/Settings/ReceiveAddressRow.qml" line="23"/>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/ReceiveAddressRow.qml" line="23"/>
        <source>ip地址格式错误，例如：192.168.1.100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/ReceiveAddressRow.qml" line="30"/>
        <source>接收IP：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/ReceiveAddressRow.qml" line="47"/>
        <source> 端口：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/RecordButton.qml" line="44"/>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/RecordButton.qml" line="44"/>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/RecordButton.qml" line="68"/>
        <source>选择文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/RecordButton.qml" line="71"/>
        <source>DB文件 (*.DB)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScreenShot</name>
    <message>
        <location filename="../showClass/ScreenShot.cpp" line="35"/>
        <source>截图：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../showClass/ScreenShot.cpp" line="35"/>
        <source>截图保存失败：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScreenShotButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/ScreenShotButton.qml" line="25"/>
        <source>截屏</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScreenShotMenu</name>
    <message>
        <location filename="../qmlsource/ToolBar/ScreenShotMenu.qml" line="22"/>
        <source>窗口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/ScreenShotMenu.qml" line="22"/>
        <source>图像</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/ScreenShotMenu.qml" line="22"/>
        <source>网格</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchDev</name>
    <message>
        <location filename="../processClass/SearchDev.cpp" line="69"/>
        <location filename="../processClass/SearchDev.cpp" line="164"/>
        <location filename="../processClass/SearchDev.cpp" line="177"/>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/SearchDev.cpp" line="69"/>
        <source>无网络</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/SearchDev.cpp" line="163"/>
        <source>连接超时：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/SearchDev.cpp" line="164"/>
        <source>连接失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../processClass/SearchDev.cpp" line="177"/>
        <source>断开并重新建立连接</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SensorPanel</name>
    <message>
        <location filename="../qmlsource/SensorPanel.qml" line="19"/>
        <source>深度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/SensorPanel.qml" line="27"/>
        <source>doa最大频率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/SensorPanel.qml" line="32"/>
        <source>doa频率峰均比：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/SensorPanel.qml" line="37"/>
        <source>doa角度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/SensorPanel.qml" line="42"/>
        <source>doa角度峰均比：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SetButton</name>
    <message>
        <location filename="../qmlsource/MyStyle/SetButton.qml" line="9"/>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/SettingsButton.qml" line="12"/>
        <source>设置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/SettingsPanel.qml" line="60"/>
        <source> 设置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/SettingsPanel.qml" line="81"/>
        <source>工作参数</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/SettingsPanel.qml" line="84"/>
        <source>声呐配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/FunctionBtnContent/SettingsPanel.qml" line="87"/>
        <source>显示设置</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SonarAddressRow</name>
    <message>
        <location filename="../qmlsource/Settings/SonarAddressRow.qml" line="17"/>
        <location filename="../qmlsource/Settings/SonarAddressRow.qml" line="22"/>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarAddressRow.qml" line="17"/>
        <source>ip地址格式错误，例如：192.168.1.100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarAddressRow.qml" line="19"/>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarAddressRow.qml" line="19"/>
        <source>启动状态下无法修改ip！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarAddressRow.qml" line="22"/>
        <source>此操作会修改声纳设备的ip！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarAddressRow.qml" line="26"/>
        <source>声呐静态IP：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SonarConfigTab</name>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml" line="31"/>
        <source>警告</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml" line="31"/>
        <source>启动状态下无法保存！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml" line="56"/>
        <source> 指南针校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml" line="62"/>
        <source> 压力校准</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml" line="68"/>
        <source> 保存配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml" line="74"/>
        <source> 恢复出厂配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml" line="80"/>
        <source> 授时</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml" line="86"/>
        <source> 版本信息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml" line="92"/>
        <source> 升级程序</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml"/>
        <source>恢复出厂配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/SonarConfigTab.qml"/>
        <source>确定要恢复出厂配置吗?声呐的全部设置将回到出厂时的值!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/StartButton.qml" line="15"/>
        <source>停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/StartButton.qml" line="15"/>
        <source>启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/StartButton.qml"/>
        <source>声呐未确认启动，已恢复为未启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/StartButton.qml"/>
        <source>声呐未确认停止，已恢复为启动</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusPanel</name>
    <message>
        <location filename="../qmlsource/StatusPanel.qml" line="27"/>
        <source>帧号：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/StatusPanel.qml" line="36"/>
        <source>最大值通道：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SyncStartButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/SyncStartButton.qml" line="15"/>
        <location filename="../qmlsource/ToolBar/SyncStartButton.qml" line="19"/>
        <source>同步停止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/SyncStartButton.qml" line="15"/>
        <location filename="../qmlsource/ToolBar/SyncStartButton.qml" line="19"/>
        <source>同步启动</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TransmitButton</name>
    <message>
        <location filename="../qmlsource/ToolBar/TransmitButton.qml" line="16"/>
        <source>关闭发射</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/TransmitButton.qml" line="16"/>
        <source>发射</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TvgRow</name>
    <message>
        <location filename="../qmlsource/Settings/TvgRow.qml" line="27"/>
        <source>TVG高级：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpgradeDialog</name>
    <message>
        <location filename="../qmlsource/Settings/UpgradeDialog.qml" line="25"/>
        <source>程序升级失败，请重试</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/UpgradeDialog.qml" line="26"/>
        <source>程序升级已完成，请重新上电</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/UpgradeDialog.qml" line="27"/>
        <source>正在升级程序，请稍候</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/UpgradeDialog.qml" line="99"/>
        <source> 升级程序</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WarningDialog</name>
    <message>
        <location filename="../qmlsource/MyStyle/WarningDialog.qml" line="23"/>
        <source>校准指南针失败</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MyStyle/WarningDialog.qml" line="23"/>
        <source>校准指南针成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MyStyle/WarningDialog.qml" line="23"/>
        <source>压力归零成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MyStyle/WarningDialog.qml" line="24"/>
        <location filename="../qmlsource/MyStyle/WarningDialog.qml" line="46"/>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/MyStyle/WarningDialog.qml" line="24"/>
        <source>操作超时</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkModeSlider</name>
    <message>
        <location filename="../qmlsource/QuickSliders/WorkModeSlider.qml" line="48"/>
        <source>模式</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkParamsInputs</name>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="23"/>
        <source>作用距离(m)：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="34"/>
        <source>亮度设置：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="45"/>
        <source>同步延迟(s)：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="53"/>
        <source>中心频率(kHz)：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="62"/>
        <source>声速(m/s)：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="70"/>
        <source>开角(°)：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="88"/>
        <source>doa频率：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="97"/>
        <source>doa角度：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="111"/>
        <source>距离分辨率(mm)：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="119"/>
        <source>工作周期(s/帧)：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="122"/>
        <source>自动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="151"/>
        <source>接收机程序升级：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="152"/>
        <source>升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml" line="158"/>
        <source>检测阈值：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml"/>
        <source>接收机程序升级</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsInputs.qml"/>
        <source>确定要升级接收机程序吗?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WorkParamsTab</name>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsTab.qml" line="28"/>
        <source>垂直开角：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsTab.qml" line="36"/>
        <source>同步模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsTab.qml" line="44"/>
        <source>信号模式：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsTab.qml" line="53"/>
        <source>窗函数：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsTab.qml" line="61"/>
        <source>udp数据上传：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsTab.qml" line="69"/>
        <source>上传数据源：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsTab.qml" line="77"/>
        <source>动态改善：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsTab.qml" line="85"/>
        <source>静态IP使能：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WorkParamsTab.qml" line="93"/>
        <source>中值滤波：</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../qmlsource/main.qml" line="33"/>
        <source>已连接：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="38"/>
        <source>连接中</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="41"/>
        <source>点击连接声纳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="94"/>
        <location filename="../qmlsource/main.qml" line="103"/>
        <source>错误</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="94"/>
        <source>tcp连接异常，请重新建立连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/main.qml" line="103"/>
        <source>工作周期超出范围</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordDialog</name>
    <message>
        <location filename="../qmlsource/ToolBar/RecordDialog.qml"/>
        <source>选择文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/RecordDialog.qml"/>
        <source>浏览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/RecordDialog.qml"/>
        <source>文件名</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/RecordDialog.qml"/>
        <source>保存</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/ToolBar/RecordDialog.qml"/>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WebViewRow</name>
    <message>
        <location filename="../qmlsource/Settings/WebViewRow.qml" line="18"/>
        <source>网页查看：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WebViewRow.qml" line="26"/>
        <source>只读的实时画面，供本船网络上的浏览器查看。只填端口时监听本机所有地址。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WebViewRow.qml" line="31"/>
        <source>网页地址与端口：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WebViewRow.qml" line="39"/>
        <source>网页图像质量：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WebViewRow.qml" line="49"/>
        <source>网页查看地址：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WebViewRow.qml" line="63"/>
        <source>无法启动：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../qmlsource/Settings/WebViewRow.qml" line="65"/>
        <source>启动中…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
